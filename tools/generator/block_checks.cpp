// The blocks' own parameter checks at generation time: each block's record
// is built from the diagram's values, as the module's init builds it, and
// handed to the block's check (FLAG_CHECK). The generator links the whole
// block library, so every dispatcher is found by its name; a block that has
// no check accepts.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blocks.h"
#include "generator.hpp"
#include "generator_host.hpp"

namespace orvel::gen {
namespace {

// Where a refusal points: the entry it names ("realPar[3]", or a field
// "lower: ..." of the parameter's name), else the block.
Place refusal_place(const Block& b, const std::string& text) {
  for (const auto& [key, where] : {std::pair{std::string("realPar["), &b.real_where},
                                   std::pair{std::string("intPar["), &b.int_where}}) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) continue;
    const long k = std::strtol(text.c_str() + at + key.size(), nullptr, 10);
    if (k >= 0 && static_cast<std::size_t>(k) < where->size())
      return (*where)[static_cast<std::size_t>(k)];
  }
  const std::size_t colon = text.find(": ");
  if (colon != std::string::npos) {
    const std::string rest = text.substr(colon + 2);
    const std::string field = rest.substr(0, rest.find_first_of(":[ "));
    for (bool ints : {false, true}) {
      const std::vector<ParamEntry> entries = parameter_entries(b, ints);
      const std::vector<Place>& where = ints ? b.int_where : b.real_where;
      for (std::size_t k = 0; k < entries.size() && k < where.size(); ++k)
        if (entries[k].name == field) return where[k];
    }
  }
  return b.where;
}

}  // namespace

void check_block_values(const Model& m, std::vector<Diagnostic>& diagnostics) {
  for (const Block& b : m.blocks) {
    orvel_dispatcher* dispatcher = orvel_find_dispatcher(b.type.c_str());
    if (dispatcher == nullptr) continue;
    // The record as the module's init fills it, on copies of the values.
    std::vector<double> real = b.real, signals(b.in.size() + b.out.size(), 0.0);
    std::vector<int> ints(b.ints.begin(), b.ints.end());
    std::vector<void*> u, y;
    for (std::size_t k = 0; k < b.in.size(); ++k) u.push_back(&signals[k]);
    for (std::size_t k = 0; k < b.out.size(); ++k) y.push_back(&signals[b.in.size() + k]);
    int nx[2] = {b.block_type->continuous_state ? 1 : 0, 0};
    std::string str = b.str;
    python_block record{};
    record.nin = static_cast<int>(b.in.size());
    record.nout = static_cast<int>(b.out.size());
    record.nx = nx;
    record.u = u.empty() ? nullptr : u.data();
    record.y = y.empty() ? nullptr : y.data();
    record.realPar = real.empty() ? nullptr : real.data();
    record.realParNum = static_cast<int>(real.size());
    record.intPar = ints.empty() ? nullptr : ints.data();
    record.intParNum = static_cast<int>(ints.size());
    record.str = str.data();
    generator_host_set_period(m.tsamp * b.every);
    const char* refusal = orvel_check_block(dispatcher, &record);
    if (refusal == nullptr) continue;
    diagnostics.push_back(Diagnostic{refusal_place(b, refusal),
                                     "block '" + b.name + "' refuses its parameters: " + refusal});
    diagnostics.back().blocks.push_back(b.name);
  }
}

}  // namespace orvel::gen
