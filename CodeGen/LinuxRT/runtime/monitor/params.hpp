// What a page may write: parameters are named by the one resolver
// (param_names.hpp); this says which entries and values a write may touch.
#pragma once

#include <string>

#include "model_table.h"
#include "param_names.hpp"

namespace orvel::monitor {

using names::ParamRef;
using names::param_name;

// Entries the catalogue marks live may be written (real entries without a
// name in the table too); fixed ones never. Returns "" when allowed. The
// block's own check then decides on the value (on the loop's thread).
std::string write_refusal(const orvel_block_info& block, bool is_int, int position);

// A value the entry can take: finite, and for an integer entry a whole
// number an int holds. Returns "" when acceptable.
std::string value_refusal(bool is_int, double value);

}  // namespace orvel::monitor
