// Diagram reader: YAML in, a checked model out, or diagnostics that point at
// the offending place of the diagram.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "c_text.hpp"
#include "generator.hpp"

namespace orvel::gen {
namespace {

std::string at_text(const Place& p) {
  return std::to_string(p.line) + ":" + std::to_string(p.column);
}

// YAML's infinities: .inf, .Inf, .INF, with an optional sign.
bool yaml_infinity(const std::string& s, double* v) {
  // On false *v is left alone, so the caller can go on to try the text as an ordinary number. One
  // sign is removed at most: "-.inf" is read, "+-.inf" is not.
  std::string rest = s;
  double sign = 1;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
    sign = rest[0] == '-' ? -1 : 1;
    rest.erase(0, 1);
  }
  if (rest != ".inf" && rest != ".Inf" && rest != ".INF") return false;
  *v = sign * HUGE_VAL;
  return true;
}

// A plain (unquoted) YAML scalar read as a number; quoted text is text.
bool read_real(const YAML::Node& n, double* v) {
  // yaml-cpp gives a quoted scalar the tag "!", which is how "5" in quotes is told from a plain 5.
  if (!n.IsScalar() || n.Tag() == "!") return false;
  const std::string& s = n.Scalar();
  if (s.empty()) return false;
  if (yaml_infinity(s, v)) return true;
  errno = 0;
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  // The end test refuses trailing text as in "1.5s"; the finite test refuses a number too large
  // for a double, such as 1e999, which strtod returns as infinity.
  if (end != s.c_str() + s.size() || !std::isfinite(d)) return false;
  // strtod also reads hexadecimal floats, "inf" and "nan": only decimal numbers here.
  if (s.find_first_of("xXnN") != std::string::npos) return false;
  *v = d;
  return true;
}

// Reads decimal or 0x integers with an optional sign: -0x10 is -16. *v is written only on success,
// so callers can try another reading afterwards.
bool read_int(const YAML::Node& n, long* v) {
  if (!n.IsScalar() || n.Tag() == "!") return false;
  std::string s = n.Scalar();
  bool negative = false;
  std::size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    i = 1;
  }
  int base = 10;
  // The length test wants at least one character after the prefix. A bare "0x" therefore stays
  // decimal, where from_chars stops at the x and the text is refused.
  if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  long x = 0;
  const char* b = s.data() + i;
  const char* e = s.data() + s.size();
  // One sign at most, before any 0x: from_chars would take a second one.
  if (b == e || !std::isxdigit(static_cast<unsigned char>(*b))) return false;
  auto r = std::from_chars(b, e, x, base);
  if (r.ec != std::errc() || r.ptr != e) return false;
  // The magnitude is read first and the sign applied before the range test. With a 64-bit long,
  // -2147483648 passes and 2147483648 does not: values are held as long but must fit an int.
  if (negative) x = -x;
  if (x < INT_MIN || x > INT_MAX) return false;
  *v = x;
  return true;
}

// Appends the leaves in reading order, so a matrix may be written by rows: [[1, 2], [3, 4]] gives
// 1, 2, 3, 4. A single number gives itself. A map is passed on whole and is refused later, when it
// is read as a number.
void flatten(const YAML::Node& n, std::vector<YAML::Node>& out) {
  if (n.IsSequence()) {
    for (const auto& e : n) flatten(e, out);
  } else {
    out.push_back(n);
  }
}

// Builds the parameter list for messages, in catalogue order. An item with a written count shows
// it in brackets, one without shows just its name: "k, x0[nin]".
std::string list_names(const std::vector<ParamItem>& items) {
  std::string s;
  for (const ParamItem& p : items) {
    if (!s.empty()) s += ", ";
    s += p.name;
    if (p.count.rest || !p.count.text.empty()) {
      s += '[';
      s += p.count.shown();
      s += ']';
    }
  }
  return s;
}

// The model time is accumulated (T = T + tsamp): it must keep advancing over
// any run a user may ask for; a day of model time is the bound checked.
constexpr double kLongestRun = 86400;

// The first power of two T at which T + tsamp == T.
double time_stall(double tsamp) {
  // Tries the powers of two from the smallest to the largest a double holds. For tsamp 0.001 the
  // sum first stalls at 2^44, far beyond a day. For 1e-12 it stalls at 2^14 = 16384 s, so read()
  // refuses that period. tsamp must be above 0, or the first power would already match.
  for (int e = -1074; e <= 1023; ++e) {
    const double t = std::ldexp(1.0, e);
    if (t + tsamp == t) return t;
  }
  return HUGE_VAL;
}

// Reads one diagram, its subsystems included, into a Model. Unlike the catalogue's loader it
// records a fault and goes on, so one run reports as many as it can; read() decides by the number
// of diagnostics. Blocks of subsystems go into the same flat list, and the tables below are
// indexed like that list until order_dataflow() rearranges it as the last step.
class Reader {
 public:
  Reader(std::string file, const Catalogue& cat, std::vector<Diagnostic>& diags,
         ReadOptions options)
      : file_(std::move(file)), cat_(cat), diags_(diags), options_(options) {}

  std::optional<Model> read(const std::optional<std::string>& text);

 private:
  void error(const YAML::Node& at, const std::string& message) {
    error(place_of(file_, at), message);
  }
  std::string in_instance(const std::string& message) const {
    return instance_ ? "in instance '" + instance_->path + "': " + message : message;
  }
  // The overload that takes a node ends up here too, so a diagnostic gets its instance prefix and
  // its block in one place. Both come from the reader's current state, which must therefore match
  // the text being reported on.
  void error(const Place& at, const std::string& message) {
    Diagnostic d{at, in_instance(message)};
    if (!current_block_.empty()) d.blocks.push_back(current_block_);
    diags_.push_back(std::move(d));
  }
  std::string current_block_;  // the block being read, for its diagnostics

  // Reports unknown keys one by one and does not stop the caller. A key that is not a plain text
  // is treated as an empty name, which no key list holds.
  void check_keys(const YAML::Node& map, const std::vector<std::string>& keys,
                  const std::string& what) {
    for (const auto& kv : map) {
      const std::string k = kv.first.IsScalar() ? kv.first.Scalar() : "";
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) {
        std::string known;
        for (const auto& a : keys) known += (known.empty() ? "" : ", ") + a;
        error(kv.first, "unknown key '" + k + "' in " + what + " (known keys: " + known + ")");
      }
    }
  }

  template <typename T>
  bool parameters(const YAML::Node& given, const YAML::Node& block_node, const BlockType& t,
                  bool is_int, Block& b, std::vector<T>& values, std::vector<Place>& where);
  bool infinities_allowed(const Block& b);
  void check_duplicate_keys(const YAML::Node& n);
  bool number(const YAML::Node& n, double* v, std::string* why) const;
  bool number(const YAML::Node& n, long* v, std::string* why) const;
  void read_parameters(const YAML::Node& section, Model& m);
  bool labels(const YAML::Node& n, const std::vector<ParamItem>& items, std::size_t count,
              const char* kind, std::vector<std::string>& out);
  std::vector<std::string> default_labels(const std::vector<ParamItem>& items, const Block& b,
                                          bool is_int);
  void read_block(const YAML::Node& n, Model& m);
  void order_dataflow(Model& m);

  // The file being read. It changes while a subsystem is read, because diagnostics take their file
  // from it and nested subsystem paths are relative to it.
  std::string file_;
  const Catalogue& cat_;
  std::vector<Diagnostic>& diags_;
  ReadOptions options_;
  Scope scope_;  // the diagram's parameters

  // Who writes a signal: the block's index in the flat list and the place where the output is
  // named.
  struct Driver {
    std::size_t block;
    Place where;
  };
  // Keyed by the full signal name, prefix included. When two blocks name one output, the first
  // keeps the entry.
  std::map<std::string, Driver> drivers_;
  // The map above is sorted by name, so the order of appearance is kept here; it numbers the
  // signals when the diagram has no "signals" list.
  std::vector<std::string> driven_in_file_order_;
  // Subsystem instances are entered as well as blocks, so the two cannot share a name.
  std::map<std::string, Place> block_places_;
  // Per block of the file: the input signal names and their nodes.
  std::vector<std::vector<std::pair<std::string, Place>>> inputs_;
  // Output names per block, at the same index as inputs_.
  std::vector<std::vector<std::string>> outputs_;
  std::map<std::string, std::pair<YAML::Node, YAML::Node>> type_labels_;  // type -> (real, int)
  std::map<std::size_t, Place> substep_nodes_;  // block index -> its `substep: true`

  // The subsystem instance being read: its blocks' and signals' names are
  // prefixed with the instance path, its ports renamed to the parent's.
  struct Instance {
    std::string path;                           // "drive.current"
    std::map<std::string, std::string> inputs;  // inner name -> the parent's signal
    std::map<std::string, std::string> outputs;
  };
  // Null at the top level. It points at a local variable of read_subsystem(), which must put the
  // former value back before it returns.
  const Instance* instance_ = nullptr;
  std::vector<std::string> open_files_;  // the subsystem files being read, outermost first
  // Inside instance "drive" whose input u is wired to "speed", the name u becomes "speed" and an
  // inner signal e becomes "drive.e". The parent's names are already full names when they enter
  // the maps, so one lookup is enough at any depth.
  std::string signal_name(const std::string& inner) const {
    if (!instance_) return inner;
    if (auto it = instance_->inputs.find(inner); it != instance_->inputs.end()) return it->second;
    if (auto it = instance_->outputs.find(inner); it != instance_->outputs.end()) return it->second;
    return instance_->path + "." + inner;
  }
  void read_subsystem(const YAML::Node& n, Model& m);
  bool read_rate(const YAML::Node& n, Block& b);
  // Already composed over the enclosing instances and counted in periods of the top diagram; 1 and
  // 0 mean each period.
  int every_ = 1, offset_ = 0;  // the rate of the subsystem instance being read
};

// Fills values and where, two parallel lists, for the integer or the real parameters of one block.
// The diagram gives either a flat list, which must be complete, or a map of names, whose gaps are
// filled with defaults. Returns false once a problem has been reported; values may then be partly
// filled.
template <typename T>
bool Reader::parameters(const YAML::Node& given, const YAML::Node& block_node, const BlockType& t,
                        bool is_int, Block& b, std::vector<T>& values, std::vector<Place>& where) {
  const std::vector<ParamItem>& items = is_int ? t.ints : t.real;
  const char* kind = is_int ? "integer" : "real";
  const char* key = is_int ? "int" : "real";
  const char* wanted = is_int ? "an integer" : "a number";
  // The port sizes are the counts of nin and nout, so read_block() has to size b.in and b.out
  // before this call.
  CountContext ctx;
  ctx.nin = static_cast<int>(b.in.size());
  ctx.nout = static_cast<int>(b.out.size());
  std::vector<long> ints_so_far;
  std::vector<double> reals_so_far;

  // Gives the counts the entries read so far. Integer parameters see just the integers before
  // them; real ones see the block's complete integers plus the reals before them, which is why the
  // integers are read first.
  auto set_context = [&](const std::vector<T>& v) {
    if constexpr (std::is_same_v<T, long>) {
      ints_so_far = v;
      ctx.ints = &ints_so_far;
    } else {
      ctx.ints = &b.ints;
      reals_so_far = v;
      ctx.reals = &reals_so_far;
    }
  };
  if constexpr (std::is_same_v<T, double>) ctx.ints = &b.ints;

  // List form: unreadable entries are all reported before giving up, and only then are the counts
  // compared.
  if (given && given.IsSequence()) {
    std::vector<YAML::Node> nodes;
    flatten(given, nodes);
    bool ok = true;
    for (const YAML::Node& n : nodes) {
      T v{};
      std::string why;
      if (!number(n, &v, &why)) {
        error(n, std::string(key) + " entry '" + (n.IsScalar() ? n.Scalar() : "...") +
                     "' of block '" + b.name + "' is not " + wanted +
                     (why.empty() ? "" : ": " + why));
        ok = false;
      }
      values.push_back(v);
      where.push_back(place_of(file_, n));
    }
    if (!ok) return false;
    set_context(values);
    // Sums the counts of the items. "rest" accepts what is there but not less than the items
    // before it need: with one plain item and a rest item, 5 values give max(1, 5) = 5 and pass, 0
    // values give 1 and are refused.
    long expected = 0;
    for (const ParamItem& p : items) {
      if (p.count.rest) {
        expected = std::max<long>(expected, static_cast<long>(values.size()));
        break;
      }
      std::string why;
      const long c = p.count.evaluate(ctx, &why);
      if (!why.empty()) {
        error(given, "block '" + b.name + "': the count of " + kind + " parameter " + p.name +
                         " (" + p.count.shown() + "): " + why);
        return false;
      }
      expected += c;
    }
    if (expected != static_cast<long>(values.size())) {
      error(given, "block '" + b.name + "' of type " + t.type + " takes " +
                       std::to_string(expected) + " " + kind + " parameters (" + list_names(items) +
                       "), the diagram gives " + std::to_string(values.size()));
      return false;
    }
    return true;
  }

  // A key without a value ("real:") is null in YAML and is treated like an absent one, so the
  // defaults apply.
  if (given && !given.IsMap() && !given.IsNull()) {
    error(given, std::string("'") + key + "' of block '" + b.name +
                     "' must be a list of values or a map of parameter names");
    return false;
  }
  // Unknown names are refused first; the loop below goes by the catalogue's items and would pass
  // over them silently.
  if (given && given.IsMap()) {
    for (const auto& kv : given) {
      const std::string k = kv.first.Scalar();
      if (std::none_of(items.begin(), items.end(),
                       [&](const ParamItem& p) { return p.name == k; })) {
        error(kv.first, "block type " + t.type + " has no " + kind + " parameter '" + k + "'" +
                            (items.empty() ? "" : " (it has " + list_names(items) + ")"));
        return false;
      }
    }
  }
  // Goes in catalogue order, whatever order the map is written in, since the flat list must have
  // the catalogue's layout. The context is renewed per item, so a count can use the entries of the
  // items before it.
  for (const ParamItem& p : items) {
    set_context(values);
    long count = 0;
    if (!p.count.rest) {
      std::string why;
      count = p.count.evaluate(ctx, &why);
      if (!why.empty()) {
        error(given ? given : block_node, "block '" + b.name + "': the count of " + kind +
                                              " parameter " + p.name + " (" + p.count.shown() +
                                              "): " + why);
        return false;
      }
      // An expression can go below zero: nin-2 with one input is -1.
      if (count < 0) {
        error(given ? given : block_node, "block '" + b.name + "': " + kind + " parameter " +
                                              p.name + " would have " + std::to_string(count) +
                                              " entries");
        return false;
      }
    }
    // (A default-constructed YAML::Node counts as present: say "undefined".)
    const YAML::Node v = given && given.IsMap() && given[p.name]
                             ? given[p.name]
                             : YAML::Node(YAML::NodeType::Undefined);
    if (v) {
      std::vector<YAML::Node> nodes;
      flatten(v, nodes);
      if (!p.count.rest && static_cast<long>(nodes.size()) != count) {
        error(v, "block '" + b.name + "': " + kind + " parameter " + p.name + " takes " +
                     std::to_string(count) + (count == 1 ? " entry" : " entries") +
                     ", the diagram gives " + std::to_string(nodes.size()));
        return false;
      }
      for (const YAML::Node& n : nodes) {
        T x{};
        std::string why;
        if (!number(n, &x, &why)) {
          error(n, std::string(key) + " parameter " + p.name + " of block '" + b.name + "': '" +
                       (n.IsScalar() ? n.Scalar() : "...") + "' is not " + wanted +
                       (why.empty() ? "" : ": " + why));
          return false;
        }
        values.push_back(x);
        where.push_back(place_of(file_, n));
      }
      continue;
    }
    if (!p.default_text && p.optional) continue;  // left out: no entries
    if (!p.default_text) {
      if (items.size() == 1 && !given)
        error(block_node, "block '" + b.name + "' of type " + t.type + " needs its " + kind +
                              " parameter " + p.name + " ('" + key + ":')");
      else
        error(given ? given : block_node, "block '" + b.name + "' of type " + t.type +
                                              " needs its " + kind + " parameter " + p.name);
      return false;
    }
    // A default is read like a value from the diagram, so it may also be .inf or an expression. If
    // it cannot be read, the fault lies in the catalogue, and the diagnostic names that file.
    YAML::Node d(*p.default_text);
    T x{};
    std::string why;
    if (!number(d, &x, &why)) {
      error(Place{cat_.file},
            "catalogue: the default of " + t.type + "." + p.name + " is not " + wanted);
      return false;
    }
    if (p.count.rest) count = 1;  // one entry of the default: a scalar gain of 1
    // The default is repeated for the whole count: default 0 with count nin and three inputs gives
    // 0, 0, 0. Their place is the block itself, which keeps where as long as values; later
    // messages look places up by entry index.
    for (long i = 0; i < count; ++i) {
      values.push_back(x);
      where.push_back(place_of(file_, block_node));
    }
  }
  return true;
}

// A literal is tried first, then an expression over the parameters in scope. Quoted, empty and
// non-scalar nodes are refused without a reason in why, so the caller's message stands alone.
bool Reader::number(const YAML::Node& n, double* v, std::string* why) const {
  if (read_real(n, v)) return true;
  if (!n.IsScalar() || n.Tag() == "!" || n.Scalar().empty()) return false;
  return evaluate_expression(n.Scalar(), scope_, v, why);
}

// An integer may be an expression, provided the result is whole and fits an int. A literal such as
// 2.0 is refused by the test in between, while an expression that comes to 2 is accepted and one
// that comes to 1.5 is reported with its value.
bool Reader::number(const YAML::Node& n, long* v, std::string* why) const {
  if (read_int(n, v)) return true;
  double d = 0;
  if (read_real(n, &d)) return false;  // a fraction written as such
  if (!number(n, &d, why)) return false;
  if (d != std::floor(d) || d < INT_MIN || d > INT_MAX) {
    *why = "the expression gives " + number_text(d);
    return false;
  }
  *v = static_cast<long>(d);
  return true;
}

// Each parameter may use the ones above it.
void Reader::read_parameters(const YAML::Node& section, Model& m) {
  if (!section.IsMap()) {
    error(section, "'parameters' must map names to numbers or expressions");
    return;
  }
  for (const auto& kv : section) {
    const std::string name = kv.first.IsScalar() ? kv.first.Scalar() : "";
    // The names of the constant and the functions used in expressions are kept free, or a
    // parameter called pi would make "2*pi" ambiguous.
    if (!is_c_identifier(name) || reserved_name(name)) {
      error(kv.first, "parameter name '" + name +
                          "' is not an identifier free for a parameter "
                          "(letters, digits, _; not pi, sqrt, exp, log, sin, cos)");
      continue;
    }
    double v = 0;
    std::string why;
    if (!number(kv.second, &v, &why)) {
      error(kv.second, "parameter " + name + ": '" +
                           (kv.second.IsScalar() ? kv.second.Scalar() : std::string("...")) +
                           "' is not a number" + (why.empty() ? "" : ": " + why));
      continue;
    }
    // Entered after its own value is known, so a parameter can use neither itself nor one further
    // down. One that failed stays out of the scope, and expressions that use it are then reported
    // too.
    scope_[name] = v;
    m.parameters.emplace_back(name, v);
  }
}

// Infinity only where the block reference allows it (limits, a step time).
bool Reader::infinities_allowed(const Block& b) {
  // Entry k gives the name that belongs to b.real[k], and real_where[k] its place. That holds only
  // for a block whose parameters were read without error, so read_block() calls this after both
  // lists succeeded. The search ends at the first value refused.
  const std::vector<ParamEntry> entries = parameter_entries(b, false);
  for (std::size_t k = 0; k < entries.size() && k < b.real.size(); ++k) {
    if (std::isfinite(b.real[k])) continue;
    const auto& items = b.block_type->real;
    const auto item = std::find_if(items.begin(), items.end(),
                                   [&](const ParamItem& p) { return p.name == entries[k].name; });
    if (item != items.end() && item->infinite) continue;
    error(b.real_where[k], "real parameter " + entries[k].name + " of block '" + b.name +
                               "' must be finite (the block reference allows .inf only where "
                               "it says so)");
    return false;
  }
  return true;
}

// yaml-cpp keeps the first of two equal keys and drops the second silently.
void Reader::check_duplicate_keys(const YAML::Node& n) {
  if (n.IsSequence()) {
    for (const auto& e : n) check_duplicate_keys(e);
  } else if (n.IsMap()) {
    std::map<std::string, Place> seen;
    for (const auto& kv : n) {
      if (kv.first.IsScalar()) {
        // emplace leaves an existing entry alone, so a third copy of a key is also reported
        // against the first.
        const auto [it, fresh] = seen.emplace(kv.first.Scalar(), place_of(file_, kv.first));
        if (!fresh)
          error(kv.first,
                "duplicate key '" + kv.first.Scalar() + "' (first at " + at_text(it->second) + ")");
      }
      check_duplicate_keys(kv.second);
    }
  }
}

// Makes one label per parameter entry: the bare name for an item without a count, name[0], name[1]
// and so on for the others. Items k and x[rest] with three values give k, x[0], x[1]. Counts are
// evaluated without an error text because parameters() has already accepted them.
std::vector<std::string> Reader::default_labels(const std::vector<ParamItem>& items, const Block& b,
                                                bool is_int) {
  std::vector<std::string> out;
  const std::size_t total = is_int ? b.ints.size() : b.real.size();
  CountContext ctx;
  ctx.nin = static_cast<int>(b.in.size());
  ctx.nout = static_cast<int>(b.out.size());
  ctx.ints = &b.ints;
  ctx.reals = &b.real;
  for (const ParamItem& p : items) {
    long c = 0;
    // What the earlier items did not use belongs to the rest; this works because the catalogue
    // allows "rest" on the last item alone.
    if (p.count.rest) c = static_cast<long>(total) - static_cast<long>(out.size());
    else c = p.count.evaluate(ctx, nullptr);
    if (p.count.text.empty() && !p.count.rest) {
      out.push_back(p.name);
      continue;
    }
    for (long i = 0; i < c; ++i) out.push_back(p.name + "[" + std::to_string(i) + "]");
  }
  return out;
}

// An absent list is no error and leaves the labels in out as they are. A given list replaces them
// as a whole, so it needs exactly one name per entry.
bool Reader::labels(const YAML::Node& n, const std::vector<ParamItem>&, std::size_t count,
                    const char* kind, std::vector<std::string>& out) {
  if (!n) return true;
  if (!n.IsSequence()) {
    error(n, std::string("labels: '") + kind + "' must be a list of names");
    return false;
  }
  if (n.size() != count) {
    error(n, std::string("labels: ") + std::to_string(n.size()) + " " + kind + " names for " +
                 std::to_string(count) + (count == 1 ? " parameter entry" : " parameter entries"));
    return false;
  }
  out.clear();
  for (const auto& e : n) {
    if (!e.IsScalar()) {
      error(e, "a label must be a text");
      return false;
    }
    out.push_back(e.Scalar());
  }
  return true;
}

// Reads one entry of "blocks". Whatever is wrong with it, an ordinary block adds exactly one
// element to m.blocks, inputs_ and outputs_, so that one index fits all three; each early return
// below pushes the block for this reason. A subsystem is handed on before an index is taken and
// adds the blocks of its own file.
void Reader::read_block(const YAML::Node& n, Model& m) {
  if (n.IsMap() && n["type"] && n["type"].IsScalar() && n["type"].Scalar() == "subsystem")
    return read_subsystem(n, m);
  const std::size_t index = inputs_.size();
  inputs_.emplace_back();
  outputs_.emplace_back();
  // Diagnostics from here on are about this block, once it has a name.
  struct ForgetBlock {
    // Clearing in a destructor covers the early returns as well; otherwise later diagnostics would
    // be attached to this block.
    std::string& name;
    ~ForgetBlock() { name.clear(); }
  } forget{current_block_};
  Block b;
  b.where = place_of(file_, n);
  if (!n.IsMap()) {
    error(n, "a block must be a map with name, type, in, out, ...");
    m.blocks.push_back(b);
    return;
  }
  check_keys(
      n,
      {"name", "type", "real", "int", "str", "in", "out", "substep", "labels", "every", "offset"},
      "a block");
  // Used within this method to skip the check for infinities after an earlier fault. The model as
  // a whole is rejected by the diagnostics recorded, not by this flag.
  bool ok = true;
  if (const YAML::Node name = n["name"]; !name || !name.IsScalar()) {
    error(n, "a block needs a 'name'");
    ok = false;
  } else if (!is_c_identifier(name.Scalar())) {
    b.name = name.Scalar();
    error(name, "block name '" + b.name + "' is not an identifier (letters, digits, _)");
    ok = false;
  } else {
    // In an instance the name gets the instance's path in front, as in "drive.current.gain", so
    // two instances of one file do not collide.
    b.name = instance_ ? instance_->path + "." + name.Scalar() : name.Scalar();
    current_block_ = b.name;
    if (auto it = block_places_.find(b.name); it != block_places_.end()) {
      error(name, "duplicate block name '" + b.name + "' (first at " + at_text(it->second) + ")");
      ok = false;
    } else {
      block_places_[b.name] = place_of(file_, name);
    }
  }
  // Outputs first: the signals a block drives are known even when the rest
  // of it is wrong, so its readers do not report missing drivers as well.
  if (const YAML::Node out = n["out"]) {
    if (!out.IsSequence()) {
      error(out, "'out' must be a list of signal names, one per output");
      ok = false;
    } else {
      for (const auto& s : out) {
        if (!s.IsScalar() || s.Scalar().empty()) {
          error(s, "a signal name must be a text");
          ok = false;
          continue;
        }
        const std::string sig = signal_name(s.Scalar());
        // Tested by the inner name, because signal_name() has already replaced an input of the
        // subsystem by the parent's signal; the block would otherwise end up driving a signal of
        // the parent.
        if (instance_ && instance_->inputs.count(s.Scalar())) {
          error(s, "signal '" + s.Scalar() +
                       "' is an input of the subsystem: a block inside "
                       "cannot drive it");
          ok = false;
          continue;
        }
        // Stored even if the signal turns out to have a driver already: the output was written,
        // and the port count checked later should not be reported as wrong on top of that.
        outputs_[index].push_back(sig);
        if (auto it = drivers_.find(sig); it != drivers_.end()) {
          error(s, "signal '" + sig + "' has two drivers: block '" +
                       m.blocks[it->second.block].name + "' drives it already (at " +
                       at_text(it->second.where) + ")");
          ok = false;
        } else {
          drivers_[sig] = Driver{index, place_of(file_, s)};
          driven_in_file_order_.push_back(sig);
        }
      }
    }
  }
  if (const YAML::Node in = n["in"]) {
    if (!in.IsSequence()) {
      error(in, "'in' must be a list of signal names, one per input");
      ok = false;
    } else {
      for (const auto& s : in) {
        if (!s.IsScalar() || s.Scalar().empty()) {
          error(s, "a signal name must be a text");
          ok = false;
          continue;
        }
        // Kept by name, since the driver may come later in the file. read() turns names into
        // numbers after the last block.
        inputs_[index].emplace_back(signal_name(s.Scalar()), place_of(file_, s));
      }
    }
  }
  // -1 stands for a signal not numbered yet. The sizes are needed right away: they are nin and
  // nout for the counts below.
  b.in.assign(inputs_[index].size(), -1);
  b.out.assign(outputs_[index].size(), -1);

  const YAML::Node type = n["type"];
  if (!type || !type.IsScalar()) {
    error(n, "block '" + b.name + "' needs a 'type'");
    m.blocks.push_back(b);
    return;
  }
  b.type = type.Scalar();
  // Points into the catalogue; it stays null for an unknown type, so code that runs before the
  // error check in read() must test it.
  b.block_type = cat_.find(b.type);
  if (!b.block_type) {
    std::string near;
    for (const auto& s : cat_.nearest(b.type, 3)) near += (near.empty() ? "" : ", ") + s;
    error(type, "unknown block type '" + b.type + "' (nearest in the catalogue: " + near + ")");
    m.blocks.push_back(b);
    return;
  }
  const BlockType& t = *b.block_type;

  // Checks one side's port count. A free count is held against the catalogue's bounds, where
  // either may be missing; another is evaluated from the block's parameters and its other side.
  // When the port list was not written, the message points at the block.
  auto check_port = [&](const PortSpec& p, std::size_t given, const char* what,
                        const YAML::Node& at) {
    long expected = 0;
    if (p.free) {
      if ((p.min && static_cast<long>(given) < *p.min) ||
          (p.max && static_cast<long>(given) > *p.max)) {
        std::string range = p.min && p.max
                                ? std::to_string(*p.min) + " to " + std::to_string(*p.max)
                            : p.min ? "at least " + std::to_string(*p.min)
                                    : "at most " + std::to_string(*p.max);
        error(at ? at : n, "block '" + b.name + "' of type " + t.type + " takes " + range + " " +
                               what + ", the diagram gives " + std::to_string(given));
        ok = false;
      }
      return;
    }
    CountContext ctx;
    ctx.nin = static_cast<int>(b.in.size());
    ctx.nout = static_cast<int>(b.out.size());
    ctx.ints = &b.ints;
    ctx.reals = &b.real;
    std::string why;
    expected = p.count.evaluate(ctx, &why);
    if (!why.empty()) return;  // the parameters are wrong, and said so already
    if (expected != static_cast<long>(given)) {
      error(at ? at : n, "block '" + b.name + "' of type " + t.type + " takes " +
                             std::to_string(expected) + " " + what + ", the diagram gives " +
                             std::to_string(given));
      ok = false;
    }
  };

  // Integers come first because the count of a real parameter may use int[K]. If they fail, the
  // reals are not tried, as their counts would rest on wrong values.
  const bool ints_ok = parameters<long>(n["int"], n, t, true, b, b.ints, b.int_where);
  const bool reals_ok =
      ints_ok && parameters<double>(n["real"], n, t, false, b, b.real, b.real_where);
  ok = ok && ints_ok && reals_ok && infinities_allowed(b);
  // A port count may depend on the parameters, so it is checked only once these are known to be
  // right.
  if (ints_ok && reals_ok) {
    check_port(t.inputs, b.in.size(), "inputs", n["in"]);
    check_port(t.outputs, b.out.size(), "outputs", n["out"]);
  }

  if (const YAML::Node s = n["str"]) {
    if (!t.has_str) {
      error(s, "block type " + t.type + " reads no text: 'str' does not apply");
      ok = false;
    } else if (!s.IsScalar()) {
      error(s, "'str' must be a text");
      ok = false;
    } else {
      b.str = s.Scalar();
    }
  } else if (t.has_str) {
    // A missing text is replaced by the catalogue's default, and is an error just for a type that
    // has none.
    if (t.str_default) {
      b.str = *t.str_default;
    } else {
      error(n, "block '" + b.name + "' of type " + t.type + " needs its text 'str' (" +
                   t.str_meaning + ")");
      ok = false;
    }
  }

  if (const YAML::Node s = n["substep"]) {
    if (!s.IsScalar() || (s.Scalar() != "true" && s.Scalar() != "false")) {
      error(s, "'substep' must be true or false");
      ok = false;
    } else {
      b.substep = s.Scalar() == "true";
      // Remembered with its place: whether a sub-step loop exists at all is known only after the
      // last block.
      if (b.substep) substep_nodes_.emplace(index, place_of(file_, s));
    }
  }

  // The call stands before "&& ok", so the rate is checked even if the block already has a fault.
  // The label checks below are written in that order for the same reason.
  ok = read_rate(n, b) && ok;
  // b.every is the composed rate. A continuous-state block without an "every" of its own is
  // refused too when its subsystem instance runs at a slower rate; the message then points at the
  // block.
  if (b.every > 1 && (t.continuous_state || b.substep)) {
    error(n["every"] ? n["every"] : n, "block '" + b.name +
                                           "' is advanced by the sub-step loop every period: "
                                           "'every' applies to blocks outside it");
    ok = false;
  }

  // Three layers, the later replacing the earlier: labels made from the catalogue, the diagram's
  // labels for the type, the block's own. The middle layer comes from the top diagram and reaches
  // blocks inside subsystems as well.
  if (ints_ok && reals_ok) {
    b.real_labels = default_labels(t.real, b, false);
    b.int_labels = default_labels(t.ints, b, true);
    if (auto it = type_labels_.find(t.type); it != type_labels_.end()) {
      ok = labels(it->second.first, t.real, b.real.size(), "real", b.real_labels) && ok;
      ok = labels(it->second.second, t.ints, b.ints.size(), "int", b.int_labels) && ok;
    }
    if (const YAML::Node l = n["labels"]) {
      if (!l.IsMap()) {
        error(l, "'labels' must be a map with 'real' and 'int' lists");
        ok = false;
      } else {
        check_keys(l, {"real", "int"}, "labels");
        ok = labels(l["real"], t.real, b.real.size(), "real", b.real_labels) && ok;
        ok = labels(l["int"], t.ints, b.ints.size(), "int", b.int_labels) && ok;
      }
    }
  }
  (void)ok;
  m.blocks.push_back(b);
}

// `every: N` and `offset: k`: the block runs in the periods p with
// p % N == k. Inside a subsystem instance the rates compose: the instance's
// ticks are the inner blocks' periods.
bool Reader::read_rate(const YAML::Node& n, Block& b) {
  long every = 1, offset = 0;
  std::string why;
  if (const YAML::Node e = n["every"]) {
    if (!number(e, &every, &why) || every < 1) {
      error(e, "every '" + (e.IsScalar() ? e.Scalar() : std::string("...")) +
                   "' must be a whole number of periods, at least 1" +
                   (why.empty() ? "" : ": " + why));
      return false;
    }
  }
  if (const YAML::Node k = n["offset"]) {
    // The offset is compared with the block's own "every", before composition. Without an "every"
    // that is 1, and 0 is the one offset allowed.
    if (!number(k, &offset, &why) || offset < 0 || offset >= every) {
      error(k, "offset '" + (k.IsScalar() ? k.Scalar() : std::string("...")) +
                   "' must be a whole number of periods from 0 to every - 1 (" +
                   std::to_string(every - 1) + ")" + (why.empty() ? "" : ": " + why));
      return false;
    }
  }
  // Counted in periods of the top diagram. An instance with every 4, offset 1 ticks at 1, 5, 9,
  // 13; a block in it with every 2, offset 1 gets every 8 and offset 1 + 1*4 = 5, which is each
  // second tick: 5, 13. The composed offset stays below the total because both parts are below
  // their own "every".
  const long total = every * every_;
  if (total > 1000000) {
    error(n["every"] ? n["every"] : n,
          "every " + std::to_string(total) + " periods: at most 1000000");
    return false;
  }
  b.every = static_cast<int>(total);
  b.offset = static_cast<int>(offset_ + offset * every_);
  return true;
}

// A `type: subsystem` block: the diagram of its file read in its place,
// its blocks and inner signals named under the instance's name.
void Reader::read_subsystem(const YAML::Node& n, Model& m) {
  check_keys(n, {"name", "type", "file", "in", "out", "parameters", "every", "offset"},
             "a subsystem block");
  const YAML::Node name = n["name"];
  if (!name || !name.IsScalar() || !is_c_identifier(name.Scalar())) {
    error(name ? name : n, "a subsystem needs a 'name' that is an identifier (letters, digits, _)");
    return;
  }
  const std::string path = instance_ ? instance_->path + "." + name.Scalar() : name.Scalar();
  if (auto it = block_places_.find(path); it != block_places_.end()) {
    error(name, "duplicate block name '" + path + "' (first at " + at_text(it->second) + ")");
    return;
  }
  block_places_[path] = place_of(file_, name);
  const YAML::Node file = n["file"];
  if (!file || !file.IsScalar() || file.Scalar().empty()) {
    error(n, "subsystem '" + path + "' needs its 'file' (a diagram, relative to this one)");
    return;
  }
  // Relative to the file that contains the subsystem block; in a nested subsystem that is the
  // subsystem's own file, not the top diagram.
  const std::filesystem::path sub_path = std::filesystem::path(file_).parent_path() / file.Scalar();
  std::error_code ec;
  // The canonical form makes two spellings of one file equal, by way of a link or "..". It is
  // compared with the files open at the moment, from the top diagram inwards, so using one file
  // for several instances side by side is allowed.
  const std::string canonical = std::filesystem::weakly_canonical(sub_path, ec).string();
  if (std::find(open_files_.begin(), open_files_.end(), canonical) != open_files_.end()) {
    error(file, "subsystem '" + path + "': " + file.Scalar() +
                    " includes itself (a subsystem cannot contain its own diagram)");
    return;
  }
  // A FIFO or a device would block the generator or feed it without end.
  if (!std::filesystem::is_regular_file(sub_path, ec)) {
    error(file,
          "subsystem '" + path + "': cannot read " + sub_path.string() + " (not a regular file)");
    return;
  }
  // A file used by several instances is listed once.
  if (std::find(m.subsystem_files.begin(), m.subsystem_files.end(), canonical) ==
      m.subsystem_files.end())
    m.subsystem_files.push_back(canonical);
  YAML::Node root;
  try {
    root = YAML::LoadFile(sub_path.string());
  } catch (const YAML::BadFile&) {
    error(file, "subsystem '" + path + "': cannot read " + sub_path.string());
    return;
  } catch (const YAML::ParserException& e) {
    error(place_of(sub_path.string(), e.mark), "YAML syntax error: " + e.msg);
    return;
  }
  // The instance's ports, in the parent's names.
  std::vector<std::string> in_names, out_names;
  // Must happen before the switch into the subsystem: signal_name() still works with the parent's
  // instance here and gives the full outer names.
  for (const auto& [key, into] : {std::pair{"in", &in_names}, std::pair{"out", &out_names}}) {
    const YAML::Node list = n[key];
    if (!list) continue;
    if (!list.IsSequence()) {
      error(list, std::string("'") + key + "' must be a list of signal names");
      return;
    }
    for (const auto& e : list) {
      if (!e.IsScalar() || e.Scalar().empty()) {
        error(e, "a signal name must be a text");
        return;
      }
      into->push_back(signal_name(e.Scalar()));
    }
  }
  // Overrides are evaluated where the instance is written.
  std::map<std::string, std::pair<double, YAML::Node>> overrides;
  if (const YAML::Node p = n["parameters"]) {
    if (!p.IsMap()) {
      error(p, "'parameters' of a subsystem must map its parameter names to values");
      return;
    }
    for (const auto& kv : p) {
      double v = 0;
      std::string why;
      if (!number(kv.second, &v, &why)) {
        error(kv.second, "parameter " + kv.first.Scalar() + " of subsystem '" + path + "': '" +
                             (kv.second.IsScalar() ? kv.second.Scalar() : std::string("...")) +
                             "' is not a number" + (why.empty() ? "" : ": " + why));
        return;
      }
      // The key's node is kept for the message about a parameter the subsystem does not have.
      overrides.emplace(kv.first.Scalar(), std::pair{v, kv.first});
    }
  }

  // A scratch block that carries the composed rate. read_rate() multiplies by the parent's rate,
  // so it has to run before every_ and offset_ are replaced.
  Block rate;
  if (!read_rate(n, rate)) return;
  // Into the subsystem's file, scope, names and rate.
  Instance inner;
  inner.path = path;
  const std::string parent_file = file_;
  const Instance* parent = instance_;
  const int parent_every = every_, parent_offset = offset_;
  every_ = rate.every;
  offset_ = rate.offset;
  // The subsystem starts with an empty scope: it sees its own parameters and the overrides, not
  // the parent's parameters. What it needs from outside must be handed to it by name.
  Scope parent_scope = std::move(scope_);
  scope_.clear();
  file_ = sub_path.string();
  open_files_.push_back(canonical);
  // Undoes the whole switch. From here on a return must go through leave(), or the rest of the
  // parent would be read with the subsystem's file, names, scope and rate. It moves the saved
  // scope back, so it may run only once.
  auto leave = [&] {
    every_ = parent_every;
    offset_ = parent_offset;
    open_files_.pop_back();
    file_ = parent_file;
    instance_ = parent;
    scope_ = std::move(parent_scope);
  };
  check_duplicate_keys(root);
  if (!root.IsMap() || !root["blocks"] || !root["blocks"].IsSequence()) {
    error(root, "a subsystem is a diagram with inputs, outputs, parameters and blocks");
    return leave();
  }
  check_keys(root, {"description", "inputs", "outputs", "parameters", "blocks", "layout"},
             "a subsystem");
  // Index 0 is the inputs and index 1 the outputs, in ports, given and port_keys alike.
  std::vector<std::string> ports[2];
  const std::vector<std::string>* given[2] = {&in_names, &out_names};
  const char* port_keys[2] = {"inputs", "outputs"};
  for (int k = 0; k < 2; ++k) {
    const YAML::Node list = root[port_keys[k]];
    if (list && !list.IsSequence()) {
      error(list, std::string("'") + port_keys[k] + "' must list signal names");
      return leave();
    }
    for (std::size_t i = 0; list && i < list.size(); ++i) {
      if (!list[i].IsScalar() || list[i].Scalar().empty()) {
        error(list[i], "a signal name must be a text");
        return leave();
      }
      ports[k].push_back(list[i].Scalar());
    }
    if (ports[k].size() != given[k]->size()) {
      // The mismatch is a fault of the parent's text, and n belongs to the parent's file, so the
      // file is put back before the message is made. leave() then restores the same value again.
      file_ = parent_file;
      instance_ = parent;
      error(n[k == 0 ? "in" : "out"] ? n[k == 0 ? "in" : "out"] : n,
            "subsystem '" + path + "' has " + std::to_string(ports[k].size()) + " " + port_keys[k] +
                " (" + sub_path.filename().string() + "), the diagram gives " +
                std::to_string(given[k]->size()));
      return leave();
    }
    for (std::size_t i = 0; i < ports[k].size(); ++i)
      (k == 0 ? inner.inputs : inner.outputs)[ports[k][i]] = (*given[k])[i];
  }
  // signal_name() looks among the inputs first, so a name that is both would be taken as the
  // input, and the parent's output signal would have no driver.
  for (const std::string& o : ports[1])
    if (inner.inputs.count(o)) {
      error(root["outputs"], "output '" + o + "' is an input too: pass it through a block");
      return leave();
    }
  // Set only now that the port maps are complete: from here on inner names are translated through
  // them, and messages carry the instance path.
  instance_ = &inner;
  if (const YAML::Node p = root["parameters"]) {
    if (!p.IsMap()) {
      error(p, "'parameters' must map names to their defaults");
      return leave();
    }
    for (const auto& kv : p) {
      const std::string pname = kv.first.IsScalar() ? kv.first.Scalar() : "";
      // An override takes the place of the default, whose expression is then not evaluated. Used
      // overrides are removed, so those left at the end are names the subsystem does not have. The
      // values enter the scope only, not the model's list of parameters.
      if (auto it = overrides.find(pname); it != overrides.end()) {
        scope_[pname] = it->second.first;
        overrides.erase(it);
        continue;
      }
      double v = 0;
      std::string why;
      if (!is_c_identifier(pname) || reserved_name(pname))
        error(kv.first, "parameter name '" + pname + "' is not an identifier free for a parameter");
      else if (!number(kv.second, &v, &why))
        error(kv.second, "parameter " + pname + ": '" +
                             (kv.second.IsScalar() ? kv.second.Scalar() : std::string("...")) +
                             "' is not a number" + (why.empty() ? "" : ": " + why));
      else scope_[pname] = v;
    }
  }
  // Blocks from this index up to the end of the loop belong to this instance, nested ones
  // included.
  const std::size_t first_block = m.blocks.size();
  for (const auto& b : root["blocks"]) read_block(b, m);
  for (const std::string& o : ports[1]) {
    const std::string outer = inner.outputs[o];
    const auto it = drivers_.find(outer);
    // The parent's signal may already have a driver from an earlier block outside. An index below
    // first_block shows that, and does not count as driving the output from within.
    if (it == drivers_.end() || it->second.block < first_block)
      error(root["outputs"], "output '" + o + "' is driven by no block of the subsystem");
  }
  // Copied so that it can be reported after leave(): the override keys stand in the parent's file,
  // and the place of a diagnostic is built with the current file name.
  const std::vector<std::pair<std::string, std::pair<double, YAML::Node>>> unknown(
      overrides.begin(), overrides.end());
  leave();
  for (const auto& [pname, value] : unknown)
    error(value.second, "subsystem '" + path + "' (" + sub_path.filename().string() +
                            ") has no parameter '" + pname + "'");
}

// Sorts the blocks so that one comes after those whose outputs it reads in the same call, or
// reports a loop. It relies on numbered signals and on drivers_ still matching the positions in
// m.blocks, so it must run once, after the error checks.
void Reader::order_dataflow(Model& m) {
  const std::size_t n = m.blocks.size();
  // deps[b]: the blocks whose outputs b reads in the same call.
  std::vector<std::set<std::size_t>> deps(n);
  std::vector<std::set<std::size_t>> readers(n);
  for (std::size_t i = 0; i < n; ++i) {
    Block& b = m.blocks[i];
    // Inputs that are not fed through put no condition on the order; a loop through such an input
    // is therefore allowed.
    const std::vector<bool> reads = fed_through(b, &b.pinned);
    for (std::size_t k = 0; k < b.in.size(); ++k) {
      if (!reads[k]) continue;
      const std::size_t writer = drivers_.at(m.signals[static_cast<std::size_t>(b.in[k])]).block;
      // Being sets, these count a writer once however many of its signals a block reads, which the
      // countdown below depends on. A block that reads its own output in the same call depends on
      // itself, never becomes ready and is reported as a loop of one.
      deps[i].insert(writer);
      readers[writer].insert(i);
    }
  }
  // How many writers of a block are still to be placed; at 0 it may run.
  std::vector<std::size_t> waiting(n);
  std::set<std::size_t> ready;
  for (std::size_t i = 0; i < n; ++i) {
    waiting[i] = deps[i].size();
    if (waiting[i] == 0) ready.insert(i);
  }
  std::vector<std::size_t> order;
  while (!ready.empty()) {
    // Taking the lowest index makes the result repeatable and leaves a diagram that is already in
    // a valid order as it is.
    const std::size_t i = *ready.begin();  // the earliest in the file among the free ones
    ready.erase(ready.begin());
    order.push_back(i);
    for (std::size_t r : readers[i])
      if (--waiting[r] == 0) ready.insert(r);
  }
  // Blocks left over are on a loop or behind one.
  if (order.size() != n) {
    std::vector<bool> placed(n, false);
    for (std::size_t i : order) placed[i] = true;
    std::size_t start = 0;
    while (placed[start]) ++start;
    // Walk back along unplaced dependencies until a block repeats: that is a loop.
    std::vector<std::size_t> path;
    std::vector<int> seen(n, -1);
    std::size_t at = start;
    // This cannot get stuck: an unplaced block has at least one unplaced writer, or it would have
    // become ready. The number of blocks is finite, so one must come up twice.
    while (seen[at] < 0) {
      seen[at] = static_cast<int>(path.size());
      path.push_back(at);
      for (std::size_t d : deps[at])
        if (!placed[d]) {
          at = d;
          break;
        }
    }
    // Drops the way into the loop. With path 5, 3, 7 and block 3 met again, seen[3] is 1 and the
    // loop is 3, 7.
    std::vector<std::size_t> loop(path.begin() + seen[at], path.end());
    std::reverse(loop.begin(), loop.end());  // in the direction the data flows
    // Starts the loop at its earliest block in the file, so the message and its place do not
    // depend on where the walk entered.
    auto first = std::min_element(loop.begin(), loop.end());
    std::rotate(loop.begin(), first, loop.end());
    std::string names, chain;
    for (std::size_t i : loop) {
      names += (names.empty() ? "'" : ", '") + m.blocks[i].name + "'";
      chain += m.blocks[i].name + " -> ";
    }
    chain += m.blocks[loop.front()].name;
    // Added directly and not through error(), since the fault concerns several blocks at once: the
    // place is that of the first, which may be in a subsystem's file, and the names of all blocks
    // in the loop are attached.
    diags_.push_back(Diagnostic{m.blocks[loop.front()].where,
          "algebraic loop: blocks " + names + " need each other's outputs in the same call (" +
              chain + "); break it with a delay (unitDelay) or use order: listed"});
    for (std::size_t k : loop) diags_.back().blocks.push_back(m.blocks[k].name);
    return;
  }
  std::vector<Block> sorted;
  // After this the positions in m.blocks no longer fit inputs_, outputs_ and drivers_.
  for (std::size_t i : order) sorted.push_back(m.blocks[i]);
  m.blocks = std::move(sorted);
}

// Reads in the order the parts need each other: parameters and labels before blocks, signal
// numbers after them, then the checks on the whole model. Returns a model only if this call added
// no diagnostic.
std::optional<Model> Reader::read(const std::optional<std::string>& text) {
  YAML::Node root;
  try {
    root = text ? YAML::Load(*text) : YAML::LoadFile(file_);
  } catch (const YAML::BadFile&) {
    error(Place{file_}, "cannot read the diagram");
    return std::nullopt;
  } catch (const YAML::ParserException& e) {
    error(place_of(file_, e.mark), "YAML syntax error: " + e.msg);
    return std::nullopt;
  }
  Model m;
  m.diagram_file = file_;
  std::error_code ec;
  // The top diagram opens the chain, so a subsystem that names it as its file is recognised as a
  // loop.
  open_files_.push_back(std::filesystem::weakly_canonical(file_, ec).string());
  if (!root.IsMap()) {
    error(root, "a diagram is a map with model, tsamp and blocks");
    return std::nullopt;
  }
  // The caller's list may already hold diagnostics, so success is judged by growth and not by
  // emptiness.
  const std::size_t errors_before = diags_.size();
  check_duplicate_keys(root);
  check_keys(root,
             {"model", "description", "parameters", "tsamp", "order", "substeps", "signals",
              "labels", "blocks", "fmu", "layout"},
             "the diagram");

  if (const YAML::Node model = root["model"]; !model) {
    error(root, "the diagram needs 'model' (the model's name)");
  } else if (!model.IsScalar() || !is_c_identifier(model.Scalar())) {
    error(model, "model name '" + (model.IsScalar() ? model.Scalar() : std::string("...")) +
                     "' is not a C identifier (letters, digits and _, not starting with a digit)");
  } else {
    m.name = model.Scalar();
    m.name_where = place_of(file_, model);
  }
  if (const YAML::Node d = root["description"]) {
    if (!d.IsScalar()) error(d, "'description' must be a text");
    else m.description = d.Scalar();
  }
  // Comes before tsamp, substeps and the blocks, because their values may be expressions that use
  // these parameters.
  if (const YAML::Node p = root["parameters"]) read_parameters(p, m);
  std::string why;
  if (const YAML::Node ts = root["tsamp"]; !ts) {
    error(root, "the diagram needs 'tsamp' (the sampling period in seconds)");
  } else if (!number(ts, &m.tsamp, &why)) {
    error(ts, "tsamp '" + (ts.IsScalar() ? ts.Scalar() : std::string("...")) + "' is not a number" +
                  (why.empty() ? "" : ": " + why));
  } else if (!(m.tsamp > 0) || std::isinf(m.tsamp)) {
    // The condition is written as "not above 0" so that a NaN lands here as well; .inf counts as a
    // number when read and is refused here too.
    error(ts, "tsamp must be above 0 s, the diagram gives " + ts.Scalar());
  } else if (const double stall = time_stall(m.tsamp); stall <= kLongestRun) {
    error(ts, "tsamp " + ts.Scalar() + " is too small: the model time stops advancing at " +
                  number_text(stall) + " s (T + tsamp == T), before a day of model time");
  }
  if (const YAML::Node o = root["order"]) {
    if (o.IsScalar() && o.Scalar() == "listed") m.dataflow = false;
    else if (!(o.IsScalar() && o.Scalar() == "dataflow"))
      error(o, "order must be dataflow or listed");
  }
  if (const YAML::Node s = root["substeps"]) {
    long v = 0;
    std::string why;
    if (!number(s, &v, &why))
      error(s, "substeps '" + (s.IsScalar() ? s.Scalar() : std::string("...")) +
                   "' is not an integer" + (why.empty() ? "" : ": " + why));
    else if (v < 1) error(s, "substeps must be at least 1, the diagram gives " + s.Scalar());
    else m.substeps = static_cast<int>(v);
  }
  // Only noted here, but before the blocks are read, because read_block() applies them. Whether
  // the number of names fits is checked there, block by block.
  if (const YAML::Node l = root["labels"]) {
    if (!l.IsMap()) {
      error(l, "'labels' must map block types to their parameter names");
    } else {
      for (const auto& kv : l) {
        const std::string type = kv.first.Scalar();
        if (!cat_.find(type)) error(kv.first, "labels: unknown block type '" + type + "'");
        else if (!kv.second.IsMap())
          error(kv.second, "labels of " + type + " must be a map with 'real' and 'int'");
        else {
          check_keys(kv.second, {"real", "int"}, "labels of " + type);
          // YAML::Node assignment writes through to the node: construct, never assign.
          type_labels_.emplace(type, std::make_pair(kv.second["real"], kv.second["int"]));
        }
      }
    }
  }
  const YAML::Node blocks = root["blocks"];
  if (!blocks) {
    error(root, "the diagram needs 'blocks'");
    return std::nullopt;
  }
  if (!blocks.IsSequence() || blocks.size() == 0) {
    error(blocks, "'blocks' must be a list of at least one block");
    return std::nullopt;
  }
  for (const auto& b : blocks) read_block(b, m);

  // Signal numbers: as the diagram lists them, or in the order of the outputs.
  if (const YAML::Node s = root["signals"]) {
    std::set<std::string> listed;
    if (!s.IsSequence()) {
      error(s, "'signals' must list the signal names");
    } else {
      for (const auto& e : s) {
        const std::string name = e.IsScalar() ? e.Scalar() : "";
        // The numbers follow the position in this list, so a name must belong to a driven signal
        // and may appear just once.
        if (!drivers_.count(name)) error(e, "signals: no output drives signal '" + name + "'");
        else if (!listed.insert(name).second) error(e, "signals: '" + name + "' listed twice");
        else m.signals.push_back(name);
      }
      // The list must also be complete, or a signal left out would have no number.
      for (const auto& name : driven_in_file_order_)
        if (!listed.count(name))
          error(s, "signals: signal '" + name + "' (driven at " + at_text(drivers_[name].where) +
                       ") is missing from the list");
    }
  } else {
    m.signals = driven_in_file_order_;
  }
  // The number of a signal is its index in m.signals; b.in and b.out hold these numbers from here
  // on.
  std::map<std::string, int> number;
  for (std::size_t k = 0; k < m.signals.size(); ++k) number[m.signals[k]] = static_cast<int>(k);
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    Block& b = m.blocks[i];
    for (std::size_t j = 0; j < outputs_[i].size() && j < b.out.size(); ++j) {
      auto it = number.find(outputs_[i][j]);
      // A -1 can remain only where an error was recorded, so it does not reach a returned model.
      b.out[j] = it == number.end() ? -1 : it->second;
    }
    for (std::size_t j = 0; j < inputs_[i].size(); ++j) {
      const auto& [sig, where] = inputs_[i][j];
      auto it = number.find(sig);
      if (!drivers_.count(sig)) {
        // read_block() has cleared the name by now, so it is set by hand for this one message and
        // cleared again.
        current_block_ = b.name;
        error(where, "input " + std::to_string(j + 1) + " of block '" + b.name +
                         "': no output drives signal '" + sig + "'");
        current_block_.clear();
      }
      else if (it != number.end()) b.in[j] = it->second;
    }
  }

  // The type is still null for a block of unknown type, as the errors have not been acted on yet.
  const bool continuous = std::any_of(m.blocks.begin(), m.blocks.end(), [](const Block& b) {
    return b.block_type && b.block_type->continuous_state;
  });
  if (m.substeps == 1 && !continuous)
    for (const auto& [i, s] : substep_nodes_)
      error(s,
            "'substep: true' needs a sub-step loop: the diagram has substeps 1 and no "
            "continuous-state block");

  // Checks come in stages: the value checks and the ordering expect known types, complete
  // parameters and numbered signals, and would otherwise stumble over faults already reported.
  if (diags_.size() != errors_before) return std::nullopt;
  if (options_.value_checks) check_block_values(m, diags_);
  if (diags_.size() != errors_before) return std::nullopt;
  // With "order: listed" the blocks keep the order of the file, and loops are not looked for.
  if (m.dataflow) {
    order_dataflow(m);
    if (diags_.size() != errors_before) return std::nullopt;
  }
  return m;
}

}  // namespace

// The blocks of the returned model point at their types in catalogue, so the catalogue must
// outlive the model. Diagnostics are appended to the caller's list.
std::optional<Model> read_diagram(const std::string& path, const Catalogue& catalogue,
                                  std::vector<Diagnostic>& diagnostics, ReadOptions options) {
  return Reader(path, catalogue, diagnostics, options).read(std::nullopt);
}

// The diagram comes from text and path is not read, but it still matters: it names the file in
// diagnostics and is the base for the relative paths of subsystems.
std::optional<Model> read_diagram_text(const std::string& text, const std::string& path,
                                       const Catalogue& catalogue,
                                       std::vector<Diagnostic>& diagnostics, ReadOptions options) {
  return Reader(path, catalogue, diagnostics, options).read(text);
}

}  // namespace orvel::gen
