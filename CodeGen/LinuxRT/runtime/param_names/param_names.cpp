/*
 * Finds parameter entries of a model table from text, and names entries in turn. ParamIndex hashes
 * the block names once; resolve then splits a path after a block name, tries the positional forms,
 * then the catalogue's names, and fills a ParamRef or an error text. The index holds a reference
 * to the table and views of its names, so the table must outlive it and its block names must not
 * change.
 */
#include "param_names.hpp"

#include <charconv>
#include <optional>
#include <tuple>

namespace orvel::names {

namespace {

template <class... Parts>
std::string cat(const Parts&... parts) {
  std::string text;
  (text.append(std::string_view(parts)), ...);
  return text;
}

// "head[3]" -> 3; nullopt when text is not of that form.
std::optional<long> bracket_index(std::string_view text, std::string_view head) {
  if (text.size() < head.size() + 3 || text.substr(0, head.size()) != head) return std::nullopt;
  if (text[head.size()] != '[' || text.back() != ']') return std::nullopt;
  const std::string_view digits = text.substr(head.size() + 1, text.size() - head.size() - 2);
  long value = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text between the brackets must be digits, so "real[3x]" fails on r.ptr; from_chars
  // accepts a minus sign, hence the test for negative values.
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || value < 0)
    return std::nullopt;
  return value;
}

std::string names_of(const orvel_block_info& b) {
  std::string names;
  auto add = [&](const orvel_param_info* info, int count) {
    for (int i = 0; info != nullptr && i < count; ++i) {
      // An array has a record per entry; taking index 0 alone lists its name once.
      if (info[i].index != 0 || info[i].name == nullptr) continue;
      if (!names.empty()) names += ", ";
      names += info[i].name;
    }
  };
  add(b.real, b.real_count);
  add(b.ints, b.int_count);
  return names.empty() ? std::string("none by name") : names;
}

}  // namespace

ParamIndex::ParamIndex(const orvel_model_table& table) : table_(table) {
  blocks_.reserve(static_cast<std::size_t>(table.nblocks > 0 ? table.nblocks : 0));
  // The first of two blocks with one name is the one found, as before.
  for (int i = 0; i < table.nblocks; ++i) {
    if (table.blocks[i].name == nullptr) continue;
    const auto [it, added] = blocks_.emplace(table.blocks[i].name, i);
    if (added && it->first.size() > longest_) longest_ = it->first.size();
  }
}

int ParamIndex::block(std::string_view name) const {
  const auto it = blocks_.find(name);
  return it != blocks_.end() ? it->second : -1;
}

bool ParamIndex::resolve(std::string_view path, ParamRef& ref, std::string& error) const {
  // The block: the longest name before a dot (brackets never hold one).
  // Prefixes longer than every block name are not looked up, so a path of
  // many dots costs its length, not its length squared.
  const auto open = path.find('[');
  const std::string_view head = path.substr(0, open);
  int b = -1;
  std::size_t dot = std::string_view::npos;
  // Walks from the last dot leftwards: "drive.pid.Kp" tries "drive.pid", then "drive", and stops
  // at the first that is a block. The at > 0 test keeps at - 1 from wrapping.
  for (auto at = head.rfind('.'); at != std::string_view::npos && at > 0;
       at = head.rfind('.', at - 1)) {
    if (dot == std::string_view::npos) dot = at;  // the last dot, for the message
    if (at > longest_) continue;
    if ((b = block(path.substr(0, at))) >= 0) {
      dot = at;
      break;
    }
  }
  if (dot == std::string_view::npos || dot + 1 == path.size()) {
    error = cat("\"", path, "\" is not of the form BLOCK.PARAM");
    return false;
  }
  const std::string_view block_name = path.substr(0, dot), param = path.substr(dot + 1);
  if (b < 0) {
    error = cat("the model has no block \"", block_name, "\"");
    return false;
  }
  const orvel_block_info& info = table_.blocks[b];
  const std::string block_text = cat("block \"", block_name, "\" (", info.type, ")");
  // Set before the parameter is found, so after a failure ref may name a block without a valid
  // position; go by the return value.
  ref.block = b;
  // Positions are tried before names, so real[K] and int[K] mean a position even if the catalogue
  // has an array of that name.
  for (const auto& [head_name, is_int, count] :
       {std::tuple{std::string_view("real"), false, info.real_count},
        std::tuple{std::string_view("int"), true, info.int_count}}) {
    if (const auto k = bracket_index(param, head_name)) {
      if (*k >= count) {
        error = cat(block_text, " has ", std::to_string(count), " ", head_name,
                    " parameters; there is no ", param);
        return false;
      }
      ref.is_int = is_int;
      ref.position = static_cast<int>(*k);
      return true;
    }
  }
  // By the catalogue's name: NAME for a scalar, NAME[i] for an array entry.
  std::string_view base = param;
  std::optional<long> entry;
  if (const auto bracket = param.find('['); bracket != std::string_view::npos) {
    base = param.substr(0, bracket);
    // With base as the head, "gain[2]" gives base "gain" and entry 2, while "gain[2" or "gain[x]"
    // gives nullopt and the error below.
    entry = bracket_index(param, base);
    if (!entry || base.empty()) {
      error = cat("\"", param, "\" is not a parameter name of the form NAME or NAME[i]");
      return false;
    }
  }
  for (const bool is_int : {false, true}) {
    const int count = is_int ? info.int_count : info.real_count;
    for (int i = 0; i < count; ++i) {
      const orvel_param_info* p = param_info(info, is_int, i);
      if (p == nullptr || p->name == nullptr || base != p->name) continue;
      const long wanted = entry.value_or(0);
      // A bare array name is refused rather than taken as entry 0, which would set one entry where
      // the user may have meant them all.
      if (!entry && p->count > 1) {
        error = cat(block_name, ".", base, " has ", std::to_string(p->count),
                    " entries: name one as ", block_name, ".", base, "[i]");
        return false;
      }
      if (wanted >= p->count) {
        error = cat(block_name, ".", base, " has ", std::to_string(p->count),
                    " entries; there is no [", std::to_string(wanted), "]");
        return false;
      }
      ref.is_int = is_int;
      // Subtracting the matched record's own index gives the array's start: a match at i = 5 with
      // index 0 and wanted 2 gives position 7.
      ref.position = i + static_cast<int>(wanted) - p->index;
      return true;
    }
  }
  error = cat(block_text, " has no parameter \"", base, "\" (names: ", names_of(info), ")");
  return false;
}

// Does not check position: the caller keeps it from 0 to below the block's count for that kind.
const orvel_param_info* param_info(const orvel_block_info& b, bool is_int, int position) {
  const orvel_param_info* infos = is_int ? b.ints : b.real;
  return infos != nullptr ? &infos[position] : nullptr;
}

// Gives the part after "BLOCK." in a form resolve reads; the index is added for arrays, since
// resolve refuses their bare name.
std::string param_name(const orvel_block_info& block, bool is_int, int position) {
  const orvel_param_info* p = param_info(block, is_int, position);
  if (p == nullptr || p->name == nullptr || p->name[0] == '\0')
    return std::string(is_int ? "int[" : "real[") + std::to_string(position) + "]";
  if (p->count > 1) return std::string(p->name) + "[" + std::to_string(p->index) + "]";
  return p->name;
}

}  // namespace orvel::names
