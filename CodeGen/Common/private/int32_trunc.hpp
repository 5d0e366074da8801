// Passage from a signal (a double) to the 32-bit integer some blocks count
// in, with a defined result where a plain conversion would be undefined.
#pragma once

#include <cmath>
#include <cstdint>

namespace orvel {

// Truncation toward zero when the value fits a signed 32-bit integer.
inline bool fits_int32(double v) { return v > -2147483649.0 && v < 2147483648.0; }

// Truncation toward zero; NaN and values outside the 32-bit range give
// -2147483648, as a two's-complement machine conversion does.
inline std::int32_t trunc_int32(double v) {
  return fits_int32(v) ? static_cast<std::int32_t>(v) : INT32_MIN;
}

}  // namespace orvel
