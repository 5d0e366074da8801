// Cost of one sub-step of the continuous-state blocks and of one recorded row,
// through their dispatchers as the simulation model calls them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"

namespace {

using orvel_test::BlockUnderTest;

void BM_integral_step(benchmark::State& state) {
  BlockUnderTest b({3}, {0}, {2e-5, 0});
  integral(FLAG_INIT, b.record());
  for (auto _ : state) {
    integral(FLAG_UPDATE, b.record());
    benchmark::DoNotOptimize(b.real_par(1));
  }
  integral(FLAG_END, b.record());
}
BENCHMARK(BM_integral_step);

void BM_css_step(benchmark::State& state) {
  BlockUnderTest b({12}, {0}, {2e-5, -718.75, 100, 46.87499999999999, 0, 0},
                   {1, 1, 1, 1, 2, 3, 4, 5});
  css(FLAG_INIT, b.record());
  for (auto _ : state) {
    css(FLAG_UPDATE, b.record());
    benchmark::DoNotOptimize(b.real_par(5));
  }
  css(FLAG_END, b.record());
}
BENCHMARK(BM_css_step);

void BM_css_output(benchmark::State& state) {
  BlockUnderTest b({12}, {0}, {2e-5, -718.75, 100, 46.87499999999999, 0, 0.125},
                   {1, 1, 1, 1, 2, 3, 4, 5});
  for (auto _ : state) {
    css(FLAG_OUTPUT, b.record());
    benchmark::DoNotOptimize(b.output(0));
  }
}
BENCHMARK(BM_css_output);

// Rows of three inputs with values like the simulation's, into /dev/null.
void BM_toFile_row(benchmark::State& state) {
  const auto previous = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "orvel-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  const std::filesystem::path dir = pattern;
  std::filesystem::create_symlink("/dev/null", dir / "row.csv");
  std::filesystem::current_path(dir);

  BlockUnderTest b({0.4401547013322448, 0.5107015776207234, 0.5598452986677551}, {}, {}, {}, "row");
  toFile(FLAG_INIT, b.record());
  double T = 0;
  for (auto _ : state) {
    orvel_test::set_run_time(T);
    toFile(FLAG_OUTPUT, b.record());
    T += 0.0002;
  }
  toFile(FLAG_END, b.record());
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_toFile_row);

}  // namespace
