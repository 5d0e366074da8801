// Call counter of the decimating regulators: the law runs on the call where
// the counter reaches fs_div - 1, the calls in between hold the output.
#pragma once

#include <cstdint>

#include "fixed_point.hpp"

namespace orvel {

// fs_div - 1 wraps like the regulators' other 32-bit arithmetic.
inline bool law_runs(std::int32_t cpt, std::int32_t fs_div) { return orvel_law_runs(cpt, fs_div); }

// The count stops at the top of its range instead of overflowing; with a
// decimation factor of 0 or less the law never runs and the block holds.
inline std::int32_t count_hold(std::int32_t cpt) { return orvel_count_hold(cpt); }

}  // namespace orvel
