// Naming and checking the parameters a page may write. A parameter is
// addressed as BLOCK.NAME (a scalar), BLOCK.NAME[i] (an entry of an array
// parameter) or BLOCK.real[K] / BLOCK.int[K] (position in the record).
#pragma once

#include <string>
#include <string_view>

#include "model_table.h"

namespace orvel::monitor {

struct ParamRef {
  int block = -1;
  bool is_int = false;
  int position = -1;  // index into the block's real_values or int_values
};

// Finds the entry named by path; on failure returns false and says why.
bool resolve_param(const orvel_model_table& table, std::string_view path, ParamRef& ref,
                   std::string& error);

// The name under which the page shows an entry: NAME, NAME[i], or real[K] /
// int[K] when the table has no name for it.
std::string param_name(const orvel_block_info& block, bool is_int, int position);

// Entries the catalogue marks live may be written (real entries without a
// name in the table too); fixed ones never. Returns "" when allowed. The
// block's own check then decides on the value (on the loop's thread).
std::string write_refusal(const orvel_block_info& block, bool is_int, int position);

// A value the entry can take: finite, and for an integer entry a whole
// number an int holds. Returns "" when acceptable.
std::string value_refusal(bool is_int, double value);

}  // namespace orvel::monitor
