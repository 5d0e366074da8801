/*
 * Answers whether a write may touch a table entry and whether a number fits it; each answer is the
 * refusal text, empty when there is nothing to refuse.
 */
#include "params.hpp"

#include <climits>
#include <cmath>

namespace orvel::monitor {

std::string write_refusal(const orvel_block_info& block, bool is_int, int position) {
  const orvel_param_info* p = names::param_info(block, is_int, position);
  const int flags = p != nullptr ? p->flags : 0;
  if ((flags & ORVEL_PARAM_FIXED) != 0) return "fixed: never set from outside";
  // An integer entry with no catalogue record has flags 0 and is refused here, while an unrecorded
  // real one passes both tests below.
  if (is_int && (flags & ORVEL_PARAM_LIVE) == 0) return "integer parameter not marked live";
  // A real entry the catalogue leaves unmarked is read at init only.
  if (!is_int && p != nullptr && (flags & ORVEL_PARAM_LIVE) == 0)
    return "read at init only: set it at start with -P";
  return "";
}

std::string value_refusal(bool is_int, double value) {
  if (!std::isfinite(value)) return "not a finite number";
  if (is_int && (value != std::floor(value) || value < INT_MIN || value > INT_MAX))
    return "not a whole number an int holds";
  return "";
}

}  // namespace orvel::monitor
