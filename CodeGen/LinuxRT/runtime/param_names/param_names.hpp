// The one resolver of parameter names, shared by -P, the live monitor and
// (through the program's -P and -L) the sweep tool:
//   BLOCK.NAME      a scalar parameter, by the catalogue's name
//   BLOCK.NAME[i]   entry i of an array parameter (a scalar is its own [0])
//   BLOCK.real[K]   realPar[K], by position
//   BLOCK.int[K]    intPar[K], by position
// Block names may hold dots ("drive.pid"): the longest block name that
// starts the path wins. Blocks are found through a hash index built once per
// table, so resolving many names costs what they are, not the model's size.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "model_table.h"

namespace orvel::names {

// One parameter entry of the table.
struct ParamRef {
  int block = -1;
  bool is_int = false;
  int position = -1;  // index into the block's real_values or int_values
};

class ParamIndex {
 public:
  explicit ParamIndex(const orvel_model_table& table);

  // Finds the entry the path names; on failure returns false and says why,
  // in words that name the path's own parts.
  bool resolve(std::string_view path, ParamRef& ref, std::string& error) const;

  // The block of that name, -1 when there is none.
  int block(std::string_view name) const;

  const orvel_model_table& table() const { return table_; }

 private:
  const orvel_model_table& table_;
  std::unordered_map<std::string_view, int> blocks_;  // names point into the table
  std::size_t longest_ = 0;  // no longer prefix of a path can be a block's name
};

// The catalogue's entry of a parameter, or null when the table names none.
const orvel_param_info* param_info(const orvel_block_info& block, bool is_int, int position);

// The name under which a parameter entry is shown and written back: NAME,
// NAME[i], or real[K] / int[K] when the table has no name for it.
std::string param_name(const orvel_block_info& block, bool is_int, int position);

}  // namespace orvel::names
