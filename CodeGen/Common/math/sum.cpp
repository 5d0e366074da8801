// Sum with a sign list: the text parameter holds one '+' or '-' per input
// ("+-+" gives u0 - u1 + u2); an empty text adds every input. The first term
// starts the sum (a leading '-' gives -u0), later ones are added or
// subtracted from left to right.
#include <cstring>

#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "sum";

void inout(python_block* b) {
  const char* signs = b->str;
  double y;
  if (signs[0] == '\0') {
    y = orvel::in(b, 0);
    for (int i = 1; i < b->nin; ++i) y += orvel::in(b, i);
  } else {
    y = signs[0] == '-' ? -orvel::in(b, 0) : orvel::in(b, 0);
    for (int i = 1; i < b->nin; ++i) {
      if (signs[i] == '-') y -= orvel::in(b, i);
      else y += orvel::in(b, i);
    }
  }
  orvel::out(b, 0) = y;
}
void init(python_block* b) {
  if (!orvel::expect_counts(b, kType, 0, 0)) return;
  if (b->nin < 1 || b->nout != 1)
    return orvel::refuse(kType, "expects at least 1 input and 1 output, the model gives %d and %d", b->nin, b->nout);
  const char* signs = b->str != nullptr ? b->str : "";
  const auto n = std::strlen(signs);
  if (n != 0 && n != static_cast<std::size_t>(b->nin))
    return orvel::refuse(kType, "parameter signs (str) \"%s\" has %zu signs for %d inputs", signs, n, b->nin);
  if (std::strspn(signs, "+-") != n)
    return orvel::refuse(kType, "parameter signs (str) \"%s\" may hold only '+' and '-'", signs);
  inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void sum(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
