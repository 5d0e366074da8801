// The recording cap: parsed from the main program's option, read by every
// recorder when it opens its file. A member of its own, so that a program
// setting the cap does not pull in the recorder (and its need of the model
// time) unless its model records.
#include "orvel_recording.h"

#include <atomic>
#include <cctype>
#include <cstdio>

namespace {

unsigned long long cap_bytes = 0;
// Noted by the model loop, read by the main program after the end pass.
std::atomic<int> write_failures{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

extern "C" int orvel_recording_parse_size(const char* text, unsigned long long* bytes) {
  if (text == nullptr || !std::isdigit(static_cast<unsigned char>(*text))) return -1;
  constexpr unsigned long long kLimit = 0x7fffffffffffffffULL;
  unsigned long long value = 0;
  const char* p = text;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    if (value > (kLimit - digit) / 10) return -1;
    value = value * 10 + digit;
  }
  int shift = 0;
  switch (*p) {
    case '\0': break;
    case 'k': case 'K': shift = 10; break;
    case 'm': case 'M': shift = 20; break;
    case 'g': case 'G': shift = 30; break;
    case 't': case 'T': shift = 40; break;
    default: return -1;
  }
  if (*p != '\0' && p[1] != '\0') return -1;
  if (value == 0 || value > (kLimit >> shift)) return -1;
  *bytes = value << shift;
  return 0;
}

extern "C" void orvel_recording_set_cap(unsigned long long bytes) { cap_bytes = bytes; }
extern "C" unsigned long long orvel_recording_cap(void) { return cap_bytes; }

extern "C" int orvel_recording_cap_option(const char* size) {
  unsigned long long bytes = 0;
  if (orvel_recording_parse_size(size, &bytes) != 0) {
    std::fprintf(stderr,
                 "-> Invalid recording cap \"%s\": a whole number of bytes, optionally with k, M, "
                 "G or T (for example 500k, 100M, 2G).\n",
                 size);
    return -1;
  }
  orvel_recording_set_cap(bytes);
  return 0;
}

extern "C" void orvel_recording_note_write_failure(void) {
  write_failures.fetch_add(1, std::memory_order_relaxed);
}
extern "C" int orvel_recording_write_failed(void) {
  return write_failures.load(std::memory_order_relaxed) != 0;
}
