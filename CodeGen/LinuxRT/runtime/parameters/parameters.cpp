// Parameters by name at program start, and the model listing. Runs before
// the init pass, never in the model loop.
#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_parameters.h"
#include "param_names.hpp"

namespace orvel::parameters {

namespace {

// One parameter slot found by its name.
struct Slot {
  // Null only until resolve's result is copied in; write needs it set.
  const orvel_block_info* block = nullptr;
  bool integer = false;
  int position = 0;  // index into real_values or int_values
};

// A value ready to be written, checked against the slot's type.
struct Assignment {
  Slot slot;
  // Only the member that slot.integer selects is filled; the other stays 0.
  double real = 0;
  int integer = 0;
};

// Joins texts into one message.
template <class... Parts>
std::string cat(const Parts&... parts) {
  std::string text;
  (text.append(std::string_view(parts)), ...);
  return text;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// 0.1 prints as 0.1. The longest such text is 24 characters, which fits buf.
std::string shortest(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The resolver of the table -P names, built on the first -P argument and
// kept for the others (one table per program).
const orvel::names::ParamIndex& index_of(const orvel_model_table* t) {
  static std::unique_ptr<orvel::names::ParamIndex> index;
  // A call with another table replaces the index, so the returned reference holds only until then.
  if (index == nullptr || &index->table() != t) index = std::make_unique<orvel::names::ParamIndex>(*t);
  return *index;
}

const orvel_param_info* info_of(const Slot& s) {
  return orvel::names::param_info(*s.block, s.integer, s.position);
}

std::optional<Slot> resolve(const orvel_model_table* t, std::string_view name, std::string& error) {
  orvel::names::ParamRef ref;
  if (!index_of(t).resolve(name, ref, error)) return std::nullopt;
  // The slot points into the table itself, which is how write later reaches the block's values.
  return Slot{&t->blocks[ref.block], ref.is_int, ref.position};
}

// Returns a string, not a view, because strtoll and strtod need terminated text. The casts matter:
// isspace is undefined for negative char values.
std::string trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return std::string(text);
}

// Checks name and value; fills the assignment or the error text.
bool prepare(const orvel_model_table* t, std::string_view name, std::string_view value_text,
             Assignment& a, std::string& error) {
  const std::string key = trimmed(name);
  const auto slot = resolve(t, key, error);
  if (!slot) return false;
  // Only the fixed flag refuses here. An entry not marked live may still be set, since this runs
  // before the init pass, and one without a record counts as not fixed.
  if (const orvel_param_info* info = info_of(*slot);
      info != nullptr && (info->flags & ORVEL_PARAM_FIXED)) {
    error =
        cat(key, " is fixed (a size, a layout index or state the block keeps) and cannot be set");
    return false;
  }
  const std::string value = trimmed(value_text);
  a.slot = *slot;
  // Needed before the conversions: on empty text strtoll and strtod stop at the terminator and
  // return 0, which the checks below would accept.
  if (value.empty()) {
    error = cat(key, " has no value");
    return false;
  }
  if (slot->integer) {
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would be
    // mistaken for this value's.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(value.c_str(), &end, 10);
    // The end test refuses "12x" and "1.5". A value such as 2147483648 fits long long and is
    // caught by INT_MAX; one too large even for long long is caught by ERANGE.
    if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
      error = cat(key, " is an integer parameter; \"", value,
                  "\" is not an integer in the range of int");
      return false;
    }
    a.integer = static_cast<int>(v);
    return true;
  }
  char* end = nullptr;
  const double v = std::strtod(value.c_str(), &end);
  // Text such as "nan" or "inf" is read by strtod without complaint, and "1e999" overflows to
  // infinity; isfinite refuses all three.
  if (*end != '\0' || !std::isfinite(v)) {
    error = cat(key, " is a real parameter; \"", value, "\" is not a finite number");
    return false;
  }
  a.real = v;
  return true;
}

void write(const Assignment& a) {
  // The block is const here, but its value pointers lead to writable storage. The position was
  // checked against the counts in resolve.
  if (a.slot.integer) a.slot.block->int_values[a.slot.position] = a.integer;
  else a.slot.block->real_values[a.slot.position] = a.real;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Only collects assignments in out and leaves the table untouched, so an error in the last entry
// still means nothing was set.
bool prepare_file(const orvel_model_table* t, const std::string& path, std::vector<Assignment>& out,
                  std::string& error) {
  YAML::Node root;
  try {
    // BadFile derives from YAML::Exception, so its handler must come first or an unreadable file
    // would be reported as a syntax error.
    root = YAML::LoadFile(path);
  } catch (const YAML::BadFile&) {
    error = cat("cannot read \"", path, "\": ", std::strerror(errno));
    return false;
  } catch (const YAML::Exception& e) {
    // yaml-cpp counts lines and columns from 0; messages count from 1.
    error = cat(path, ":", std::to_string(e.mark.line + 1), ":", std::to_string(e.mark.column + 1),
                ": ", e.msg);
    return false;
  }
  if (root.IsNull()) return true;  // an empty file sets nothing
  if (!root.IsMap()) {
    error = cat(path, ": expected a map of BLOCK.PARAM: VALUE");
    return false;
  }
  for (const auto& entry : root) {
    const auto where = [&](const YAML::Node& n) {
      return cat(path, ":", std::to_string(n.Mark().line + 1), ":",
                 std::to_string(n.Mark().column + 1), ": ");
    };
    // A key with nothing after its colon has a null value, not a scalar, and is refused here too,
    // as are nested maps and lists.
    if (!entry.first.IsScalar() || !entry.second.IsScalar()) {
      error = cat(where(entry.first), "each entry must be BLOCK.PARAM: VALUE");
      return false;
    }
    Assignment a;
    if (!prepare(t, entry.first.Scalar(), entry.second.Scalar(), a, error)) {
      error = cat(where(entry.first), error);
      return false;
    }
    out.push_back(a);
  }
  return true;
}

}  // namespace

int apply(const orvel_model_table* t, const char* arg, std::string& error) {
  const std::string_view text(arg);
  std::vector<Assignment> todo;
  const auto eq = text.find('=');
  // Any "=" makes the argument an assignment, even if it ends in .yaml; a file whose path holds
  // one cannot be given here.
  if (eq == std::string_view::npos && (ends_with(text, ".yaml") || ends_with(text, ".yml"))) {
    if (!prepare_file(t, std::string(text), todo, error)) return 1;
  } else {
    if (eq == std::string_view::npos) {
      error = cat("\"", text, "\" is neither BLOCK.PARAM=VALUE nor a .yaml file");
      return 1;
    }
    Assignment a;
    // Splits at the first "=", so later ones stay in the value, where the number checks refuse
    // them.
    if (!prepare(t, text.substr(0, eq), text.substr(eq + 1), a, error)) return 1;
    todo.push_back(a);
  }
  // Written in order: if one entry is given both by name and by position, the later assignment
  // wins.
  for (const Assignment& a : todo) write(a);  // all or nothing
  return 0;
}

// Prints the values the table's pointers lead to at the time of the call, so what apply has
// written shows up here.
void list(const orvel_model_table* t, FILE* out) {
  std::fprintf(out, "model %s: sampling period %s s, %d blocks, %d signals\n", t->model,
               shortest(t->tsamp).c_str(), t->nblocks, t->nsignals);
  for (int k = 0; k < t->nparameters && t->parameters != nullptr; ++k)
    std::fprintf(out, "parameter %s = %s\n", t->parameters[k].name,
                 shortest(t->parameters[k].value).c_str());
  for (int i = 0; i < t->nblocks; ++i) {
    const orvel_block_info& b = t->blocks[i];
    // With every = 4 and a sampling period of 0.01 s, this prints "every 4 periods (0.04 s)".
    if (b.every > 1)  // a block with a rate of its own: when it runs
      std::fprintf(out, "block %s (%s), every %d periods (%s s) from period %d\n", b.name, b.type,
                   b.every, shortest(b.every * t->tsamp).c_str(), b.offset);
    else
      std::fprintf(out, "block %s (%s)\n", b.name, b.type);
    auto show = [&](bool integer, const orvel_param_info* info, int count) {
      for (int k = 0; k < count; ++k) {
        const std::string value =
            integer ? std::to_string(b.int_values[k]) : shortest(b.real_values[k]);
        // Positional name, and the catalogue's name in front of it when known.
        char position[32];
        std::snprintf(position, sizeof position, "%s[%d]", integer ? "int" : "real", k);
        std::string name = cat(b.name, ".", position);
        std::string note;
        if (info != nullptr && info[k].name != nullptr) {
          // Stays empty for a scalar and so adds nothing to the name. An array entry comes out as
          // "drive.gain[1] (real[3]) = 0.5, live".
          char entry[32] = "";
          if (info[k].count > 1) std::snprintf(entry, sizeof entry, "[%d]", info[k].index);
          name = cat(b.name, ".", info[k].name, entry, " (", position, ")");
          // Fixed is tested first, so an entry carrying both flags shows as fixed, in line with
          // write_refusal.
          if (info[k].flags & ORVEL_PARAM_FIXED) note = ", fixed";
          else if (info[k].flags & ORVEL_PARAM_LIVE) note = ", live";
        }
        std::fprintf(out, "  %s = %s%s\n", name.c_str(), value.c_str(), note.c_str());
      }
    };
    show(false, b.real, b.real_count);
    show(true, b.ints, b.int_count);
    if (b.str != nullptr && b.str[0] != '\0')
      std::fprintf(out, "  %s.str = \"%s\"\n", b.name, b.str);
  }
  for (int i = 0; i < t->nsignals; ++i)
    std::fprintf(out, "signal %s = %s\n", t->signals[i].name,
                 shortest(*t->signals[i].address).c_str());
}

}  // namespace orvel::parameters

extern "C" int orvel_parameters_apply(const orvel_model_table* table, const char* arg, char* err,
                                      size_t err_size) {
  std::string error;
  // Starts as failure, so an exception thrown before apply returns still reports 1.
  int status = 1;
  try {
    status = orvel::parameters::apply(table, arg, error);
  } catch (const std::exception& e) {  // nothing may cross the C boundary
    error = e.what();
  }
  // On success err is left as it was, so callers must look at the status first. A message longer
  // than the buffer is cut and still terminated.
  if (status != 0 && err != nullptr && err_size > 0)
    std::snprintf(err, err_size, "%s", error.c_str());
  return status;
}

extern "C" void orvel_parameters_list(const orvel_model_table* table, FILE* out) {
  orvel::parameters::list(table, out);
}
