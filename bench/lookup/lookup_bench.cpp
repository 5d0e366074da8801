// Output call of the lookup tables beside the interpolation written inline
// for an interval known in advance: the difference is the search. The search
// tries the interval of the previous call, then its upper neighbour, then
// halves: O(1) for an input that moves by less than an interval per period
// (the "creeping" cases), ceil(log2(n - 1)) halvings for one that jumps.
#include <benchmark/benchmark.h>

#include <vector>

#include "block_under_test.hpp"
#include "blocks.h"

namespace {

using orvel_test::BlockUnderTest;

std::vector<double> table_1d(int n) {
  std::vector<double> par;
  for (int i = 0; i < n; ++i) par.push_back(i * 1.5);
  for (int i = 0; i < n; ++i) par.push_back((i * 7919) % 101 * 0.01);
  return par;
}

// Inputs: creeping across the table by a fifth of an interval per call, or
// jumping to a pseudo-random place each call.
std::vector<double> inputs(int n, bool jumping) {
  std::vector<double> u;
  const double span = (n - 1) * 1.5;
  for (int k = 0; k < 1024; ++k)
    u.push_back(jumping ? ((k * 40503U) % 1021U) / 1021.0 * span : (k % (5 * (n - 1))) * 0.3);
  return u;
}

void BM_lookup_1d(benchmark::State& s) {
  const int n = static_cast<int>(s.range(0));
  const bool jumping = s.range(1) != 0;
  BlockUnderTest b({0}, {0}, table_1d(n), {n, 0});
  lookup_1d(FLAG_INIT, b.record());
  const auto u = inputs(n, jumping);
  unsigned k = 0;
  for (auto _ : s) {
    b.input(0) = u[k++ & 1023U];
    lookup_1d(FLAG_OUTPUT, b.record());
    benchmark::DoNotOptimize(b.output(0));
  }
  lookup_1d(FLAG_END, b.record());
}
BENCHMARK(BM_lookup_1d)->ArgsProduct({{8, 256}, {0, 1}})->ArgNames({"n", "jumping"});

// Interpolation in an interval computed without a search (uniform spacing),
// the inline floor of any table lookup.
void BM_inline_interpolation(benchmark::State& s) {
  const int n = 8;
  const auto par = table_1d(n);
  const double* x = par.data();
  const double* y = x + n;
  const auto u = inputs(n, true);
  unsigned k = 0;
  for (auto _ : s) {
    double v = u[k++ & 1023U];
    benchmark::DoNotOptimize(v);
    int i = static_cast<int>(v / 1.5);
    if (i > n - 2) i = n - 2;
    const double t = (v - x[i]) / (x[i + 1] - x[i]);
    double r = y[i] + t * (y[i + 1] - y[i]);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_inline_interpolation);

void BM_lookup_2d(benchmark::State& s) {
  const int n = static_cast<int>(s.range(0));
  const bool jumping = s.range(1) != 0;
  std::vector<double> par;
  for (int i = 0; i < n; ++i) par.push_back(i * 1.5);
  for (int i = 0; i < n; ++i) par.push_back(i * 1.5);
  for (int i = 0; i < n * n; ++i) par.push_back((i * 7919) % 101 * 0.01);
  BlockUnderTest b({0, 0}, {0}, par, {n, n, 0});
  lookup_2d(FLAG_INIT, b.record());
  const auto u = inputs(n, jumping);
  unsigned k = 0;
  for (auto _ : s) {
    b.input(0) = u[k & 1023U];
    b.input(1) = u[(k + 512) & 1023U];
    ++k;
    lookup_2d(FLAG_OUTPUT, b.record());
    benchmark::DoNotOptimize(b.output(0));
  }
  lookup_2d(FLAG_END, b.record());
}
BENCHMARK(BM_lookup_2d)->ArgsProduct({{8, 64}, {0, 1}})->ArgNames({"n", "jumping"});

void BM_inline_bilinear(benchmark::State& s) {
  const int n = 8;
  std::vector<double> x, z;
  for (int i = 0; i < n; ++i) x.push_back(i * 1.5);
  for (int i = 0; i < n * n; ++i) z.push_back((i * 7919) % 101 * 0.01);
  const auto u = inputs(n, true);
  unsigned k = 0;
  for (auto _ : s) {
    double r = u[k & 1023U], c = u[(k + 512) & 1023U];
    ++k;
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(c);
    int i = static_cast<int>(r / 1.5), j = static_cast<int>(c / 1.5);
    if (i > n - 2) i = n - 2;
    if (j > n - 2) j = n - 2;
    const double tr = (r - x[i]) / (x[i + 1] - x[i]), tc = (c - x[j]) / (x[j + 1] - x[j]);
    const double* z0 = &z[i * n];
    const double* z1 = z0 + n;
    const double a = z0[j] + tc * (z0[j + 1] - z0[j]), b = z1[j] + tc * (z1[j + 1] - z1[j]);
    double y = a + tr * (b - a);
    benchmark::DoNotOptimize(y);
  }
}
BENCHMARK(BM_inline_bilinear);

}  // namespace
