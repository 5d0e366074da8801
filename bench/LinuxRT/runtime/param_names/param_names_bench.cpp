// Resolving many -P names on a large model: 5,000 names on a table of
// 10,000 blocks, with the linear search -P and the monitor used before (each
// name compared with every block name in turn, kept here as it was) and
// with the one resolver's hash index (built once, included in the time).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "param_names.hpp"

namespace {

constexpr int kBlocks = 10000;
constexpr int kNames = 5000;

struct BigModel {
  std::vector<std::string> names;
  std::vector<double> values = std::vector<double>(kBlocks, 1.0);
  std::vector<orvel_block_info> blocks;
  std::vector<std::string> wanted;  // "blockN.Value", spread over the model
  orvel_model_table table{};
  const orvel_param_info info[1] = {{"Value", 0, 1, ORVEL_PARAM_LIVE}};

  BigModel() {
    names.reserve(kBlocks);
    for (int i = 0; i < kBlocks; ++i) names.push_back("sub" + std::to_string(i % 97) + "_block" + std::to_string(i));
    for (int i = 0; i < kBlocks; ++i)
      blocks.push_back({names[i].c_str(), "constant", nullptr, &values[i], 1, nullptr, 0, "", info, nullptr, 0, 0});
    for (int k = 0; k < kNames; ++k) wanted.push_back(names[(k * 7919) % kBlocks] + ".Value");
    table = {"big", 1e-3, kBlocks, blocks.data(), 0, nullptr, 0, nullptr};
  }
};

const BigModel& model() {
  static const BigModel m;
  return m;
}

// The search as it was: the first dot splits, then every block is compared.
int linear_resolve(const orvel_model_table& t, std::string_view path) {
  const auto dot = path.find('.');
  const std::string_view block = path.substr(0, dot), param = path.substr(dot + 1);
  for (int i = 0; i < t.nblocks; ++i) {
    if (block != t.blocks[i].name) continue;
    for (int k = 0; k < t.blocks[i].real_count; ++k)
      if (param == t.blocks[i].real[k].name) return k;
    return -1;
  }
  return -1;
}

void BM_LinearSearch(benchmark::State& state) {
  const BigModel& m = model();
  for (auto _ : state) {
    int found = 0;
    for (const std::string& w : m.wanted) found += linear_resolve(m.table, w) == 0;
    if (found != kNames) state.SkipWithError("a name was not found");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_LinearSearch)->Unit(benchmark::kMillisecond);

void BM_HashIndex(benchmark::State& state) {
  const BigModel& m = model();
  for (auto _ : state) {
    const orvel::names::ParamIndex index(m.table);
    int found = 0;
    orvel::names::ParamRef ref;
    std::string error;
    for (const std::string& w : m.wanted) found += index.resolve(w, ref, error) && ref.position == 0;
    if (found != kNames) state.SkipWithError("a name was not found");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_HashIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
