// The 257-entry Q15 sine table of the fixed-point sine and cosine blocks:
// entry i = round(32767 * sin(2 * pi * i / 256)), with entry 256 repeating
// entry 0 so that interpolation from entry 255 can read one further.
//
// The table is computed while compiling. No product lies within 0.007 of a
// half, so a sine accurate to far better than 1e-7 rounds every entry the
// same way the library sine does.
#pragma once

#include <array>
#include <cstdint>

namespace orvel {

namespace detail {

// sin(k * pi / 128) for k = 0 ... 64 (the first quarter turn), by its Taylor
// series on [0, pi/2], where 30 terms leave an error far below 1e-18.
constexpr long double quarter_sine(int k) {
  constexpr long double pi = 3.14159265358979323846264338327950288L;
  const long double x = k * pi / 128;
  long double term = x, sum = x;
  for (int n = 1; n < 30; ++n) {
    term = -term * x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr std::int16_t q15_round(long double v) {
  return static_cast<std::int16_t>(v >= 0 ? static_cast<int>(v + 0.5L)
                                          : -static_cast<int>(-v + 0.5L));
}

}  // namespace detail

constexpr std::array<std::int16_t, 257> q15_sine_table() {
  std::array<std::int16_t, 257> t{};
  for (int i = 0; i <= 256; ++i) {
    const int j = i % 256;          // one full turn repeats the start
    const int half = j % 128;       // the second half turn is the first negated
    const int k = half <= 64 ? half : 128 - half;  // mirror about the quarter turn
    const long double s = detail::quarter_sine(k);
    t[i] = detail::q15_round(j < 128 ? 32767 * s : -32767 * s);
  }
  return t;
}

}  // namespace orvel
