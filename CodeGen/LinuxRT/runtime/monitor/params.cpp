#include "params.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace orvel::monitor {

namespace {

const orvel_param_info* info_of(const orvel_block_info& b, bool is_int, int position) {
  const orvel_param_info* infos = is_int ? b.ints : b.real;
  return infos != nullptr ? &infos[position] : nullptr;
}

// "name[12]" -> name, 12; "name" -> name, -1. False when the brackets are malformed.
bool split_index(std::string_view s, std::string_view& name, int& index) {
  index = -1;
  name = s;
  const auto open = s.find('[');
  if (open == std::string_view::npos) return s.find(']') == std::string_view::npos;
  if (s.back() != ']') return false;
  const std::string_view digits = s.substr(open + 1, s.size() - open - 2);
  if (digits.empty()) return false;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || index < 0) return false;
  name = s.substr(0, open);
  return true;
}

}  // namespace

bool resolve_param(const orvel_model_table& table, std::string_view path, ParamRef& ref,
                   std::string& error) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == path.size()) {
    error = "a parameter is named BLOCK.NAME, BLOCK.NAME[i], BLOCK.real[K] or BLOCK.int[K]";
    return false;
  }
  const std::string_view block_name = path.substr(0, dot);
  int block = -1;
  for (int i = 0; i < table.nblocks; ++i)
    if (table.blocks[i].name != nullptr && block_name == table.blocks[i].name) {
      block = i;
      break;
    }
  if (block < 0) {
    error = "no block named \"" + std::string(block_name) + "\"";
    return false;
  }
  const orvel_block_info& b = table.blocks[block];
  std::string_view name;
  int index = -1;
  if (!split_index(path.substr(dot + 1), name, index)) {
    error = "malformed parameter \"" + std::string(path.substr(dot + 1)) + "\"";
    return false;
  }
  ref.block = block;
  if ((name == "real" || name == "int") && index >= 0) {
    ref.is_int = name == "int";
    ref.position = index;
    const int count = ref.is_int ? b.int_count : b.real_count;
    if (index < count) return true;
    error = "block \"" + std::string(block_name) + "\" has " + std::to_string(count) + " " +
            std::string(name) + " entries";
    return false;
  }
  for (const bool is_int : {false, true}) {
    const int count = is_int ? b.int_count : b.real_count;
    for (int k = 0; k < count; ++k) {
      const orvel_param_info* p = info_of(b, is_int, k);
      if (p == nullptr || p->name == nullptr || name != p->name) continue;
      if (index < 0 && p->count > 1) {
        error.assign(1, '"').append(name).append("\" has ").append(std::to_string(p->count));
        error.append(" entries: name one as ").append(name).append("[i]");
        return false;
      }
      if (index < 0 ? p->index != 0 : p->index != index) continue;
      ref.is_int = is_int;
      ref.position = k;
      return true;
    }
  }
  error = "block \"" + std::string(block_name) + "\" has no parameter \"" +
          std::string(path.substr(dot + 1)) + "\"";
  return false;
}

std::string param_name(const orvel_block_info& block, bool is_int, int position) {
  const orvel_param_info* p = info_of(block, is_int, position);
  if (p == nullptr || p->name == nullptr || p->name[0] == '\0')
    return std::string(is_int ? "int[" : "real[") + std::to_string(position) + "]";
  if (p->count > 1) return std::string(p->name) + "[" + std::to_string(p->index) + "]";
  return p->name;
}

std::string write_refusal(const orvel_block_info& block, bool is_int, int position) {
  const orvel_param_info* p = info_of(block, is_int, position);
  const int flags = p != nullptr ? p->flags : 0;
  if ((flags & ORVEL_PARAM_FIXED) != 0) return "fixed: never set from outside";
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
