// Init-time checks of a block's parameters and the per-instance state kept
// behind ptrPar, shared by the discrete, lookup and logic blocks.
//
// A refused parameter ends the run with status 1 through orvel_stop_run:
// during the init pass that happens at once, before the first period, after
// the message "TYPE: NAME: what is wrong" is printed. The checks return
// false after refusing, so that init can return without touching anything.
//
// The blocks keep their init and end phases out of line (ORVEL_INIT_ROUTINE):
// inlined into the dispatcher, their calls make every output call save and
// restore registers it does not need.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "param_checks.hpp"
#include "pyblock.h"

namespace orvel::params {

// One message buffer for the whole library: a refusal ends the run, and the
// main program may print the message after init has returned.
inline char* refusal_buffer() {
  static char text[256];
  return text;
}

[[gnu::format(printf, 3, 4)]] inline bool refuse(const char* type, const char* name,
                                                 const char* what, ...) {
  char* text = refusal_buffer();
  const int used = std::snprintf(text, 256, "%s: %s: ", type, name);
  std::va_list args;
  va_start(args, what);
  if (used > 0 && used < 256) std::vsnprintf(text + used, 256 - static_cast<std::size_t>(used), what, args);
  va_end(args);
  orvel_stop_run(1, text);
  return false;
}

// The counts the generator recorded must be the counts the block's layout needs.
inline bool int_count(const python_block* b, const char* type, int needed) {
  if (b->intParNum == needed && (needed == 0 || b->intPar != nullptr)) return true;
  return refuse(type, "integer parameters", "expects %d entries, has %d", needed, b->intParNum);
}
inline bool int_count_at_least(const python_block* b, const char* type, int needed) {
  if (b->intParNum >= needed && (needed == 0 || b->intPar != nullptr)) return true;
  return refuse(type, "integer parameters", "expects at least %d entries, has %d", needed,
                b->intParNum);
}
inline bool real_count(const python_block* b, const char* type, int needed) {
  if (b->realParNum == needed && (needed == 0 || b->realPar != nullptr)) return true;
  return refuse(type, "real parameters", "expects %d entries, has %d", needed, b->realParNum);
}
inline bool inputs(const python_block* b, const char* type, int needed) {
  if (b->nin == needed) return true;
  return refuse(type, "inputs", "expects %d, has %d", needed, b->nin);
}
inline bool inputs_at_least(const python_block* b, const char* type, int needed) {
  if (b->nin >= needed) return true;
  return refuse(type, "inputs", "expects at least %d, has %d", needed, b->nin);
}
inline bool outputs(const python_block* b, const char* type, int needed) {
  if (b->nout == needed) return true;
  return refuse(type, "outputs", "expects %d, has %d", needed, b->nout);
}

inline bool not_nan(const char* type, const char* name, double v) {
  if (!std::isnan(v)) return true;
  return refuse(type, name, "is NaN");
}
inline bool finite(const char* type, const char* name, double v) {
  if (std::isfinite(v)) return true;
  return refuse(type, name, "must be finite, is %g", v);
}
// Every entry of an array parameter finite; the message names the entry.
inline bool all_finite(const char* type, const char* name, const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return refuse(type, name, "entry %d must be finite, is %g", i, v[i]);
  return true;
}
// Saturation limits: neither NaN (an infinite limit means none), lower <= upper.
inline bool limits(const char* type, const char* lower_name, double lower, const char* upper_name,
                   double upper) {
  if (!not_nan(type, lower_name, lower) || !not_nan(type, upper_name, upper)) return false;
  if (lower <= upper) return true;
  return refuse(type, lower_name, "%g is above %s %g", lower, upper_name, upper);
}
// A mode selector: an integer in [0, count).
inline bool mode(const char* type, const char* name, int v, int count) {
  if (v >= 0 && v < count) return true;
  return refuse(type, name, "must be 0 to %d, is %d", count - 1, v);
}
// Breakpoints strictly increasing and finite (NaN fails the comparison too).
inline bool increasing(const char* type, const char* name, const double* x, int n) {
  if (!all_finite(type, name, x, n)) return false;
  for (int i = 0; i + 1 < n; ++i)
    if (!(x[i] < x[i + 1]))
      return refuse(type, name, "not strictly increasing at entry %d (%g then %g)", i + 1, x[i],
                    x[i + 1]);
  return true;
}

// Per-instance state, created at init and released at end.
template <class State, class... Args>
State* create_state(python_block* b, const char* type, Args&&... args) {
  State* s = nullptr;
  try {
    s = new State(static_cast<Args&&>(args)...);
  } catch (const std::bad_alloc&) {
    refuse(type, "state", "cannot be allocated");
    return nullptr;
  }
  b->ptrPar = s;
  return s;
}
template <class State>
State& state(python_block* b) {
  return *static_cast<State*>(b->ptrPar);
}
template <class State>
void destroy_state(python_block* b) {
  delete static_cast<State*>(b->ptrPar);
  b->ptrPar = nullptr;
}

}  // namespace orvel::params
