// The block catalogue: loading, count expressions, nearest names.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

#include "c_text.hpp"
#include "generator.hpp"
#include "text_cursor.hpp"

namespace orvel::gen {

Place place_of(const std::string& file, const YAML::Mark& mark) {
  Place p;
  p.file = file;
  if (!mark.is_null()) {
    p.line = mark.line + 1;
    p.column = mark.column + 1;
  }
  return p;
}

// The lookup of an absent key gives an undefined node, which has no mark to ask for; it is turned
// into the null mark here, so callers may pass such a node as the place of a failure.
Place place_of(const std::string& file, const YAML::Node& node) {
  return place_of(file, node ? node.Mark() : YAML::Mark::null_mark());
}

std::string Diagnostic::text() const {
  std::string s = where.file;
  if (where.line > 0) {
    s += ':';
    s += std::to_string(where.line);
    s += ':';
    s += std::to_string(where.column);
  }
  s += ": ";
  s += message;
  return s;
}

// ---------------------------------------------------------------- counts
namespace {

// Recursive descent over the expression text; either computes (ctx given) or
// only checks the syntax.
class CountParser : TextCursor {
 public:
  // The context is kept by pointer and must outlive the parser. With a null ctx the names nin,
  // nout, int[K] and real[K] count as 0, so the returned value means nothing and just the error
  // matters.
  CountParser(const std::string& text, const CountContext* ctx) : TextCursor(text), ctx_(ctx) {}

  // Reads one whole expression: "2*nin+1" with nin 3 gives 7. Problems are reported through error,
  // which may be null; a caller that gets a non-empty error must not use the value.
  long parse(std::string* error) {
    long v = sum();
    skip();
    // A complete sum may be followed by leftovers, like the ")" in "2)". They are reported just
    // when nothing failed before, since an earlier failure also leaves text unread and is the
    // better message.
    if (error_.empty() && pos_ != s_.size()) fail("unexpected '" + s_.substr(pos_) + "'");
    if (error) *error = error_;
    return v;
  }

 private:
  // Loops instead of calling itself on the right-hand side, which keeps subtraction
  // left-associative: 8-3-2 is 3, not 7.
  long sum() {
    long v = product();
    for (;;) {
      if (eat('+')) v += product();
      else if (eat('-')) v -= product();
      else return v;
    }
  }
  // Binds tighter than sum() and works from left to right in integers, so 7/2*2 is 6: the division
  // drops its remainder before the multiplication.
  long product() {
    long v = factor();
    for (;;) {
      if (eat('*')) {
        v *= factor();
      } else if (eat('/')) {
        const long d = factor();
        if (d == 0) {
          // In a syntax check nin and nout are 0, so "nout/nin" would look like a division by
          // zero. That is why a zero divisor is an error just when real values are at hand.
          if (ctx_) fail("division by zero");
          v = 0;
        } else {
          v /= d;
        }
      } else {
        return v;
      }
    }
  }
  long factor() {
    skip();
    if (eat('(')) {
      long v = sum();
      if (!eat(')')) fail("missing ')'");
      return v;
    }
    // The minus applies to the next factor alone, so -2*3 is read as (-2)*3, and --3 gives 3.
    if (eat('-')) return -factor();
    if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      long v = 0;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
        v = v * 10 + (s_[pos_++] - '0');
      return v;
    }
    // What is left must be a name. An empty word means the character here starts no factor at all,
    // for example the end of the text after "2+", and gets its own message below.
    std::string word;
    while (pos_ < s_.size() &&
           (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
      word += s_[pos_++];
    if (word == "nin") return ctx_ ? ctx_->nin : 0;
    if (word == "nout") return ctx_ ? ctx_->nout : 0;
    // The index K is a run of digits, not an expression: int[nin] is refused, and so is int[].
    if (word == "int" || word == "real") {
      if (!eat('[')) {
        fail("'" + word + "' needs an index, as in " + word + "[0]");
        return 0;
      }
      skip();
      long k = 0;
      bool digits = false;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
        k = k * 10 + (s_[pos_++] - '0');
        digits = true;
      }
      if (!digits || !eat(']')) {
        fail("bad index after '" + word + "'");
        return 0;
      }
      // The syntax check stops here: the form is right, and whether entry K exists can be told
      // only from the values of a block.
      if (!ctx_) return 0;
      const bool is_int = word == "int";
      // The lists hold the entries read so far, and a list that is not given counts as empty. With
      // two integers read, int[1] is usable and int[2] is "not known yet", so a count can lean
      // only on what precedes it.
      const std::size_t known =
          is_int ? (ctx_->ints ? ctx_->ints->size() : 0) : (ctx_->reals ? ctx_->reals->size() : 0);
      if (static_cast<std::size_t>(k) >= known) {
        fail(word + "[" + std::to_string(k) + "] is not known yet");
        return 0;
      }
      // A real entry used as a count loses its fraction: 2.9 counts as 2.
      return is_int ? (*ctx_->ints)[static_cast<std::size_t>(k)]
                    : static_cast<long>((*ctx_->reals)[static_cast<std::size_t>(k)]);
    }
    fail(word.empty() ? "expected a number, int[K], real[K], nin or nout"
                      : "unknown name '" + word + "'");
    return 0;
  }

  const CountContext* ctx_;
};

}  // namespace

// No text means one entry. A count of "rest" also has an empty text and would come out as 1, so
// callers look at the rest flag before they evaluate.
long CountExpr::evaluate(const CountContext& c, std::string* error) const {
  if (text.empty()) {
    if (error) error->clear();
    return 1;
  }
  return CountParser(text, &c).parse(error);
}

// Tells whether the count is a plain integer, needing no context; an absent count is 1. The whole
// text must be used up: for "12x" from_chars may already have stored 12, so value is to be read
// only after a true result.
bool CountExpr::literal(long* value) const {
  if (rest) return false;
  if (text.empty()) {
    *value = 1;
    return true;
  }
  const char* b = text.data();
  const char* e = b + text.size();
  auto r = std::from_chars(b, e, *value);
  return r.ec == std::errc() && r.ptr == e;
}

// Returns an empty string when the syntax is right. An empty expression is an error here, although
// evaluate() takes an empty text as 1: that case is meant for a count that was not written.
std::string check_count_syntax(const std::string& text) {
  std::string error;
  CountParser(text, nullptr).parse(&error);
  return error;
}

// ---------------------------------------------------------------- loading
namespace {

// Turns the catalogue's YAML into BlockType entries, from block() down to count(). The first fault
// ends the load by an exception, so the methods can build on what earlier checks established
// without passing errors along.
class Loader {
 public:
  explicit Loader(std::string file) : file_(std::move(file)) {}

  // [[noreturn]] is what lets methods such as flag() end in a call of fail() without a return
  // value.
  [[noreturn]] void fail(const YAML::Node& at, const std::string& why) const {
    throw Failure(Diagnostic{place_of(file_, at), why});
  }
  // Without this check a misspelt optional key, say "defalt", would be ignored and the entry
  // loaded as if it had not been written.
  void only_keys(const YAML::Node& map, std::initializer_list<const char*> keys) const {
    for (const auto& kv : map) {
      const std::string k = kv.first.Scalar();
      if (std::find_if(keys.begin(), keys.end(), [&](const char* a) { return k == a; }) ==
          keys.end())
        fail(kv.first, "unknown key '" + k + "'");
    }
  }
  std::string text(const YAML::Node& n, const char* what) const {
    if (!n.IsScalar()) fail(n, std::string(what) + " must be a text");
    return n.Scalar();
  }
  // An absent key means false. Just the spellings true and false are taken, not YAML's other forms
  // such as yes or True.
  bool flag(const YAML::Node& n, const char* what) const {
    if (!n) return false;
    if (n.IsScalar() && (n.Scalar() == "true" || n.Scalar() == "false"))
      return n.Scalar() == "true";
    fail(n, std::string(what) + " must be true or false");
  }
  // An absent node gives the empty count, which evaluates to 1. The syntax is checked at load time
  // so that a broken expression is reported at its place in the catalogue, not later while some
  // diagram is read.
  CountExpr count(const YAML::Node& n) const {
    CountExpr c;
    if (!n) return c;
    if (!n.IsScalar()) fail(n, "count must be an integer or an expression");
    if (n.Scalar() == "rest") {
      c.rest = true;
      return c;
    }
    c.text = n.Scalar();
    if (const std::string e = check_count_syntax(c.text); !e.empty())
      fail(n, "count '" + c.text + "': " + e);
    return c;
  }

  // Takes plain integers, no expressions: [0, 2] is fine, [nin-1] is not. The values and cuts of
  // an "unless" rule are read through it as well.
  std::vector<int> input_list(const YAML::Node& list) const {
    std::vector<int> out;
    for (const auto& i : list) {
      long k = 0;
      CountExpr e;
      if (i.IsScalar()) e.text = i.Scalar();
      if (!i.IsScalar() || !e.literal(&k)) fail(i, "feedthrough lists input indices");
      out.push_back(static_cast<int>(k));
    }
    return out;
  }

  // self is the name of the port's own count, "nin" or "nout". It picks the wording of the first
  // message and decides below whether the count is free.
  PortSpec port(const YAML::Node& n, const char* self) const {
    PortSpec p;
    if (!n)
      fail(n, std::string("missing '") + (std::string(self) == "nin" ? "inputs" : "outputs") + "'");
    // The short form "inputs: 2" takes an integer; a count that depends on something needs the map
    // form.
    if (n.IsScalar()) {
      p.count = count(n);
      long v = 0;
      if (!p.count.literal(&v)) fail(n, "a plain port count must be an integer");
      return p;
    }
    if (!n.IsMap()) fail(n, "a port description must be an integer or a map");
    only_keys(n, {"count", "name", "meaning", "unit", "min", "max"});
    if (!n["count"]) fail(n, "missing 'count'");
    p.count = count(n["count"]);
    if (p.count.rest) fail(n["count"], "a port count cannot be 'rest'");
    // A count equal to its own name puts no condition on itself, so the diagram chooses: "count:
    // nin" on the inputs. "count: nout" there is not free but ties the inputs to the outputs. Only
    // a free count has bounds to check.
    p.free = p.count.text == self;
    if (n["name"]) p.name = text(n["name"], "name");
    if (n["meaning"]) p.meaning = text(n["meaning"], "meaning");
    if (n["unit"]) p.unit = text(n["unit"], "unit");
    for (const char* bound : {"min", "max"}) {
      if (!n[bound]) continue;
      if (!p.free)
        fail(n[bound], std::string("'") + bound + "' applies only to a count the instance chooses");
      long v = 0;
      CountExpr e = count(n[bound]);
      if (!e.literal(&v)) fail(n[bound], std::string("'") + bound + "' must be an integer");
      (std::string(bound) == "min" ? p.min : p.max) = v;
    }
    return p;
  }

  std::vector<ParamItem> params(const YAML::Node& n, const char* what) const {
    std::vector<ParamItem> items;
    if (!n) return items;
    if (!n.IsSequence()) fail(n, std::string(what) + " must be a list of parameter items");
    // Diagrams address parameters by name, so two items of one name could not be told apart.
    std::set<std::string> names;
    for (std::size_t i = 0; i < n.size(); ++i) {
      const YAML::Node it = n[i];
      if (!it.IsMap()) fail(it, "a parameter item must be a map");
      only_keys(it, {"name", "meaning", "unit", "count", "default", "fixed", "live", "infinite",
                     "optional", "values"});
      ParamItem p;
      if (!it["name"]) fail(it, "missing 'name'");
      p.name = text(it["name"], "name");
      if (!names.insert(p.name).second) fail(it["name"], "parameter '" + p.name + "' named twice");
      if (it["meaning"]) p.meaning = text(it["meaning"], "meaning");
      if (it["unit"]) p.unit = text(it["unit"], "unit");
      p.count = count(it["count"]);
      // "rest" takes whatever entries remain, so an item after it could never receive one.
      if (p.count.rest && i + 1 != n.size())
        fail(it["count"], "only the last item may have 'count: rest'");
      if (it["default"]) p.default_text = text(it["default"], "default");
      p.fixed = flag(it["fixed"], "fixed");
      // Real parameters are live unless fixed or marked `live: false` (a
      // value read at init only); integer ones only when marked.
      p.live = !p.fixed && (it["live"] ? flag(it["live"], "live") : std::string(what) == "real");
      p.infinite = flag(it["infinite"], "infinite");
      p.optional = flag(it["optional"], "optional");
      // A left-out optional item adds no entries to the flat value list. Were another item to
      // follow, its entries would move up into the wrong position.
      if (p.optional && (i + 1 != n.size() || it["default"]))
        fail(it, "only the last item, without a default, may be optional");
      if (const YAML::Node v = it["values"]) {
        if (!v.IsMap()) fail(v, "values must map integers to their meaning");
        for (const auto& kv : v) {
          long k = 0;
          CountExpr e;
          e.text = kv.first.Scalar();
          if (!e.literal(&k)) fail(kv.first, "a value must be an integer");
          p.values.emplace_back(k, text(kv.second, "value meaning"));
        }
      }
      items.push_back(std::move(p));
    }
    return items;
  }

  // Reads one catalogue entry; type, family, inputs, outputs and feedthrough are required. The
  // real and integer parameters are read before the feedthrough rule, which refers to them by
  // name.
  BlockType block(const YAML::Node& n) const {
    if (!n.IsMap()) fail(n, "a catalogue entry must be a map");
    only_keys(n, {"type", "family", "summary", "inputs", "outputs", "real", "int", "str",
                  "continuous_state", "discrete_update", "feedthrough", "device"});
    BlockType b;
    if (!n["type"]) fail(n, "missing 'type'");
    b.type = text(n["type"], "type");
    if (!is_c_identifier(b.type))
      fail(n["type"],
           "block type '" + b.type + "' is not a C identifier: it names the block's function");
    if (!n["family"]) fail(n, "missing 'family'");
    b.family = text(n["family"], "family");
    if (n["summary"]) b.summary = text(n["summary"], "summary");
    b.inputs = port(n["inputs"], "nin");
    b.outputs = port(n["outputs"], "nout");
    b.real = params(n["real"], "real");
    b.ints = params(n["int"], "int");
    if (const YAML::Node s = n["str"]) {
      if (!s.IsMap()) fail(s, "str must be a map with 'meaning' and an optional 'default'");
      only_keys(s, {"meaning", "default"});
      b.has_str = true;
      if (s["meaning"]) b.str_meaning = text(s["meaning"], "meaning");
      if (s["default"]) b.str_default = text(s["default"], "default");
    }
    b.continuous_state = flag(n["continuous_state"], "continuous_state");
    b.discrete_update = flag(n["discrete_update"], "discrete_update");
    // The test for an empty list comes first because real[0] is looked at next.
    if (b.continuous_state && (b.real.empty() || !b.real[0].fixed))
      fail(n, "a continuous-state block keeps its sub-step length in a fixed first real parameter");
    // Feedthrough says which inputs the outputs depend on within the same call; the diagram reader
    // orders the blocks by it. It is a word, a list of input indices, or a map that adds a rule
    // about the block's parameters.
    const YAML::Node f = n["feedthrough"];
    if (!f) fail(n, "missing 'feedthrough'");
    if (f.IsScalar() && f.Scalar() == "all") {
      b.feedthrough = Feedthrough::all;
    } else if (f.IsScalar() && f.Scalar() == "none") {
      b.feedthrough = Feedthrough::none;
    } else if (f.IsSequence()) {
      b.feedthrough = Feedthrough::some;
      b.feedthrough_inputs = input_list(f);
    } else if (f.IsMap()) {
      only_keys(f, {"inputs", "by_column", "unless_zero", "unless", "cuts"});
      const YAML::Node in = f["inputs"];
      // A rule without "inputs" starts from all inputs.
      if (!in || (in.IsScalar() && in.Scalar() == "all")) {
        b.feedthrough = Feedthrough::all;
      } else if (in.IsSequence()) {
        b.feedthrough = Feedthrough::some;
        b.feedthrough_inputs = input_list(in);
      } else {
        fail(in, "feedthrough inputs must be all or a list of input indices");
      }
      FeedthroughRule& r = b.feedthrough_rule;
      auto named = [&](const YAML::Node& at, const std::string& name,
                       const std::vector<ParamItem>& items) {
        // For "gain[2]" the base is "gain" and open is 4; without a bracket substr takes the whole
        // name. The length test further down asks for at least one digit and also keeps the digit
        // range from running backwards for a text like "gain[".
        const std::size_t open = name.find('[');
        const std::string base = name.substr(0, open);
        if (std::none_of(items.begin(), items.end(),
                         [&](const ParamItem& p) { return p.name == base; }))
          fail(at, "feedthrough: no parameter '" + base + "'");
        // NAME or NAME[K], K a plain index.
        if (open != std::string::npos &&
            (name.size() < open + 3 || name.back() != ']' ||
             !std::all_of(name.begin() + static_cast<long>(open) + 1, name.end() - 1,
                          [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })))
          fail(at, "feedthrough: '" + name + "' is neither NAME nor NAME[K]");
      };
      if (f["by_column"])
        named(f["by_column"], r.by_column = text(f["by_column"], "by_column"), b.real);
      if (f["unless_zero"])
        named(f["unless_zero"], r.unless_zero = text(f["unless_zero"], "unless_zero"), b.real);
      if (const YAML::Node u = f["unless"]) {
        // The size test comes before begin() is followed, so an empty map is refused and not
        // dereferenced.
        if (!u.IsMap() || u.size() != 1 || !u.begin()->second.IsSequence())
          fail(u, "feedthrough unless must map one integer parameter to a list of values");
        r.unless_int = u.begin()->first.Scalar();
        named(u.begin()->first, r.unless_int, b.ints);
        for (long v : input_list(u.begin()->second)) r.unless_values.push_back(v);
        if (f["cuts"]) r.unless_cuts = input_list(f["cuts"]);
      }
      if (r.empty()) fail(f, "a feedthrough map needs by_column, unless_zero or unless");
    } else {
      fail(f, "feedthrough must be all, none, a list of input indices or a rule");
    }
    // The default is itself a known device, so the failure below can occur only for a written key
    // and has a node to point at.
    b.device = n["device"] ? text(n["device"], "device") : "none";
    static const std::set<std::string> devices = {"none",   "comedi", "serial", "can",
                                                  "socket", "shmem",  "fmu",    "file"};
    if (!devices.count(b.device)) fail(n["device"], "unknown device '" + b.device + "'");
    return b;
  }

  std::string file_;
};

// Edit distance (insert, delete, replace at cost 1 each) that ignores case: "Gain" to "gains" is
// 1. One row of the table is enough: before row[j] is overwritten it holds the value from the row
// above, and diagonal keeps the one above and to the left.
std::size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

// Throws Failure for an unreadable file, bad YAML or the first faulty entry, so a catalogue that
// is returned has passed the checks of each entry.
Catalogue load_catalogue(const std::string& path) {
  Catalogue c;
  c.file = path;
  Loader l(path);
  YAML::Node root;
  try {
    root = YAML::LoadFile(path);
  } catch (const YAML::BadFile&) {
    throw Failure(Diagnostic{Place{path}, "cannot read the block catalogue"});
  } catch (const YAML::ParserException& e) {
    throw Failure(Diagnostic{place_of(path, e.mark), e.msg});
  }
  if (!root.IsMap() || !root["blocks"] || !root["blocks"].IsSequence())
    l.fail(root, "the catalogue needs a top-level 'blocks' list");
  for (const auto& n : root["blocks"]) {
    BlockType b = l.block(n);
    if (c.by_type.count(b.type)) l.fail(n["type"], "block type '" + b.type + "' described twice");
    // Order matters: the index is the size before the push, and the type must be read before b is
    // moved from. An index stays right while the vector grows; a pointer would not.
    c.by_type[b.type] = c.blocks.size();
    c.blocks.push_back(std::move(b));
  }
  return c;
}

// The pointer leads into blocks and is good as long as the catalogue lives and its list is
// unchanged. Returns null for an unknown type.
const BlockType* Catalogue::find(const std::string& type) const {
  auto it = by_type.find(type);
  return it == by_type.end() ? nullptr : &blocks[it->second];
}

// The stable sort keeps catalogue order among equal distances, so the suggestions do not vary
// between runs. A small catalogue gives fewer than how_many names.
std::vector<std::string> Catalogue::nearest(const std::string& type, std::size_t how_many) const {
  std::vector<std::pair<std::size_t, std::string>> scored;
  for (const BlockType& b : blocks) scored.emplace_back(distance(type, b.type), b.type);
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> names;
  for (const auto& [d, name] : scored) {
    if (names.size() == how_many) break;
    names.push_back(name);
  }
  return names;
}

}  // namespace orvel::gen
