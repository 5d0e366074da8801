// Minimum or maximum of the inputs, chosen by the text parameter "min" or
// "max". A NaN input makes the output NaN. Between +0 and -0 the first in
// input order wins.
#include <cmath>
#include <cstring>

#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "minmax";

void inout(python_block* b) {
  double y = orvel::in(b, 0);
  if (b->str[1] == 'i') {  // "min"
    for (int i = 1; i < b->nin; ++i) {
      const double u = orvel::in(b, i);
      if (u < y || u != u) y = u;
      if (y != y) break;
    }
  } else {
    for (int i = 1; i < b->nin; ++i) {
      const double u = orvel::in(b, i);
      if (u > y || u != u) y = u;
      if (y != y) break;
    }
  }
  orvel::out(b, 0) = y;
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (!check.counts(0, 0) || !check.combines_inputs()) return false;
  const char* mode = check.text();
  if (std::strcmp(mode, "min") != 0 && std::strcmp(mode, "max") != 0) {
    orvel::params::refuse(b, kType, "parameter function (str) \"%s\" is neither \"min\" nor \"max\"", mode);
    return false;
  }
  return true;
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void minmax(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
