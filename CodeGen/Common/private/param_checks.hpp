// Parameter checks and per-instance state for blocks that refuse a bad
// configuration at init. Every refusal goes through orvel_stop_run with
// status 1 and one line "TYPE: parameter NAME ...", which during the init
// pass ends the program before the first period.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "pyblock.h"

// Marks a block's init routine: out of line, so that the dispatcher stays a
// short test and jump into the output routine instead of saving registers
// for the checks of init on every period. (Not cold: a caller that runs init
// once before its loop would then have its loop compiled as cold code.)
#define ORVEL_INIT_ROUTINE [[gnu::noinline]]

namespace orvel {

// Stops the run with status 1 and "TYPE: <formatted text>". The text lives
// in one static buffer: refusals happen in the init pass, on the model's
// thread, and the first request is the one that counts.
[[gnu::format(printf, 2, 3)]] inline void refuse(const char* type, const char* format, ...) {
  static char text[320];
  int used = std::snprintf(text, sizeof text, "%s: ", type);
  if (used < 0 || used >= static_cast<int>(sizeof text)) used = 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(text + used, sizeof text - used, format, args);
  va_end(args);
  orvel_stop_run(1, text);
}

// The record carries exactly the number of real and integer parameters the
// block reads; the counts are those the model recorded.
inline bool expect_counts(python_block* b, const char* type, int reals, int ints) {
  if (b->realParNum != reals) {
    refuse(type, "expects %d real parameter%s, the model gives %d", reals, reals == 1 ? "" : "s",
           b->realParNum);
    return false;
  }
  if (b->intParNum != ints) {
    refuse(type, "expects %d integer parameter%s, the model gives %d", ints, ints == 1 ? "" : "s",
           b->intParNum);
    return false;
  }
  return true;
}

// Input and output counts a block's layout requires.
inline bool expect_ports(python_block* b, const char* type, int nin, int nout) {
  if (b->nin != nin || b->nout != nout) {
    refuse(type, "expects %d input%s and %d output%s, the model gives %d and %d", nin,
           nin == 1 ? "" : "s", nout, nout == 1 ? "" : "s", b->nin, b->nout);
    return false;
  }
  return true;
}

// One output per input, at least one of each.
inline bool expect_elementwise(python_block* b, const char* type) {
  if (b->nin < 1 || b->nout != b->nin) {
    refuse(type, "works input by input: needs as many outputs as inputs (at least one), the "
           "model gives %d inputs and %d outputs", b->nin, b->nout);
    return false;
  }
  return true;
}

// realPar[k] is a number (infinities allowed).
inline bool expect_not_nan(python_block* b, const char* type, int k, const char* name) {
  if (std::isnan(b->realPar[k])) {
    refuse(type, "parameter %s (realPar[%d]) is NaN", name, k);
    return false;
  }
  return true;
}

// realPar[k] is a finite number.
inline bool expect_finite(python_block* b, const char* type, int k, const char* name) {
  if (!std::isfinite(b->realPar[k])) {
    refuse(type, "parameter %s (realPar[%d]) is %g, a finite value is needed", name, k,
           b->realPar[k]);
    return false;
  }
  return true;
}

// Per-instance state behind ptrPar: made at init, freed at end (also after
// an init that refused, or when end comes without any period).
template <class State>
State& state(python_block* b) {
  return *static_cast<State*>(b->ptrPar);
}
template <class State>
void free_state(python_block* b) {
  delete static_cast<State*>(b->ptrPar);
  b->ptrPar = nullptr;
}
template <class State>
State* make_state(python_block* b, const char* type) {
  free_state<State>(b);  // a second init starts afresh
  auto* s = new (std::nothrow) State{};
  if (s == nullptr) refuse(type, "no memory for the block's state");
  b->ptrPar = s;
  return s;
}

}  // namespace orvel
