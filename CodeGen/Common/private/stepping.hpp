// How a continuous-state block advances its state over one sub-step.
//
// exact:     the closed-form step of a linear system whose input is held over
//            the sub-step (the model never changes an input inside a step).
// cash_karp: one fixed step of GSL's embedded Runge-Kutta Cash-Karp 4(5)
//            method, the stepping of earlier releases, kept for comparison.
//
// A block chooses with its text parameter: "" takes the build's default
// (exact unless the tree was configured with
// -DORVEL_CONTINUOUS_STEPPING=cash-karp), "exact" or "cash-karp" choose
// explicitly.
#pragma once

#include <cstring>

#include "block_params.hpp"
#include "pyblock.h"

namespace orvel {

enum class Stepping { exact, cash_karp };

#ifdef ORVEL_DEFAULT_STEPPING_CASH_KARP
inline constexpr Stepping kDefaultStepping = Stepping::cash_karp;
#else
inline constexpr Stepping kDefaultStepping = Stepping::exact;
#endif

// The stepping named by a block's text parameter. Any other text ends the run
// at init with a message naming the block type and the text: a misspelt
// choice must not silently run the other method. Returns false then.
inline bool stepping_of(const python_block* b, const char* block_type, Stepping* chosen) {
  const char* text = b->str != nullptr ? b->str : "";
  if (text[0] == '\0') {
    *chosen = kDefaultStepping;
  } else if (std::strcmp(text, "exact") == 0) {
    *chosen = Stepping::exact;
  } else if (std::strcmp(text, "cash-karp") == 0) {
    *chosen = Stepping::cash_karp;
  } else {
    params::refuse(b, block_type,
                   "unknown stepping \"%.60s\" (the text parameter is empty, \"exact\" or "
                   "\"cash-karp\")",
                   text);
    return false;
  }
  return true;
}

}  // namespace orvel
