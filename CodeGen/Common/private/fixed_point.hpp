// Integer and Q15 arithmetic of the fixed-point blocks. Signals are doubles
// holding integers; every fixed-point block converts and combines them with
// these helpers so that all of them wrap, truncate and round alike.
#pragma once

#include <cstdint>

#include "orvel_laws.h"

namespace orvel::fixed {

// Truncation toward zero to a signed 32-bit integer. NaN and values whose
// integer part lies outside the 32-bit range give -2147483648.
inline std::int32_t to_int32(double x) { return orvel_to_int32(x); }

// Low 16 bits read as a signed number (two's-complement wrap).
constexpr std::int16_t wrap16(std::int32_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

// 16-bit conversion of an input: 32-bit truncation, then the low 16 bits.
inline std::int16_t to_int16(double x) { return wrap16(to_int32(x)); }

// Q15 product: 32-bit product, arithmetic shift by 15, low 16 bits.
// (-32768) * (-32768) stands for +1.0, which has no Q15 code and wraps to -32768.
constexpr std::int16_t q15_mul(std::int16_t x, std::int16_t y) {
  return wrap16(static_cast<std::int32_t>(x * y) >> 15);
}

constexpr std::int32_t clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// 32-bit arithmetic that wraps instead of overflowing, for operands the
// blocks do not bound (gains, counts and errors straight from parameters).
constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrap_sub(std::int32_t a, std::int32_t b) { return orvel_wrap_sub(a, b); }
// The full 64-bit product truncated to its low 32 bits.
inline std::int32_t wrap_mul(std::int32_t a, std::int32_t b) { return orvel_wrap_mul(a, b); }

// Shifts of a 32-bit word; only the low five bits of the count matter. Bits
// shifted out on the left are lost and the sign bit may change; the right
// shift propagates the sign (division rounding toward minus infinity).
inline std::int32_t shift_left(std::int32_t v, int n) { return orvel_shift_left32(v, n); }
constexpr std::int32_t shift_right(std::int32_t v, int n) { return v >> (n & 31); }

}  // namespace orvel::fixed
