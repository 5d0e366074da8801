// Which inputs of an instance its output call reads: the catalogue's
// feedthrough, narrowed by the instance's parameters where the catalogue
// gives a rule.
#include <algorithm>
#include <cstdlib>

#include "generator.hpp"

namespace orvel::gen {
namespace {

// The entries of parameter NAME (or the one entry NAME[K]) of an instance.
std::vector<double> real_entries(const Block& b, const std::string& name) {
  // "D" has no bracket, so base is the whole name and every entry of D matches; "D[2]" splits into
  // base "D" and only = 2.
  const std::size_t bracket = name.find('[');
  const std::string base = name.substr(0, bracket);
  const long only =
      bracket == std::string::npos ? -1 : std::strtol(name.c_str() + bracket + 1, nullptr, 10);
  std::vector<double> values;
  const std::vector<ParamEntry> entries = parameter_entries(b, false);
  // Stops at the shorter of the two lists, so an instance with fewer values than entries is not
  // read past its end.
  for (std::size_t k = 0; k < entries.size() && k < b.real.size(); ++k)
    if (entries[k].name == base && (only < 0 || entries[k].index == only))
      values.push_back(b.real[k]);
  return values;
}

// An empty list does not count as zero: a name that matches no entry gives no ground to cut an
// input.
bool all_zero(const std::vector<double>& v) {
  // -0.0 counts as zero; NaN does not.
  return !v.empty() && std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; });
}

}  // namespace

// Starts from the catalogue's answer and lets each rule turn true into false, never back, so the
// rules can run one after another. Names are appended to deciding, which may be null and is not
// cleared first.
std::vector<bool> fed_through(const Block& b, std::vector<std::string>* deciding) {
  const BlockType& t = *b.block_type;
  std::vector<bool> reads(b.in.size(), true);
  if (b.out.empty()) return reads;  // a sink reads all its inputs in its output call
  for (std::size_t k = 0; k < reads.size(); ++k) {
    if (t.feedthrough == Feedthrough::none) reads[k] = false;
    else if (t.feedthrough == Feedthrough::some)
      reads[k] = std::count(t.feedthrough_inputs.begin(), t.feedthrough_inputs.end(),
                            static_cast<int>(k)) > 0;
  }
  const FeedthroughRule& r = t.feedthrough_rule;
  if (r.empty()) return reads;
  // An empty only list means every input. The parameter is recorded only when it cut an input that
  // was still read, and without its index: "b[0]" is recorded as "b".
  auto cut = [&](const std::string& why, const std::vector<int>& only) {
    bool changed = false;
    for (std::size_t k = 0; k < reads.size(); ++k)
      if (reads[k] && (only.empty() || std::count(only.begin(), only.end(), static_cast<int>(k)))) {
        reads[k] = false;
        changed = true;
      }
    if (changed && deciding) deciding->push_back(why.substr(0, why.find('[')));
  };
  if (!r.unless_zero.empty() && all_zero(real_entries(b, r.unless_zero))) cut(r.unless_zero, {});
  if (!r.unless_int.empty()) {
    const std::vector<ParamEntry> entries = parameter_entries(b, true);
    for (std::size_t k = 0; k < entries.size() && k < b.ints.size(); ++k)
      if (entries[k].name == r.unless_int &&
          std::count(r.unless_values.begin(), r.unless_values.end(), b.ints[k]) > 0)
        cut(r.unless_int, r.unless_cuts);
  }
  if (!r.by_column.empty()) {
    const std::vector<double> m = real_entries(b, r.by_column);
    const std::size_t cols = b.in.size();
    // The matrix is stored row by row with one column per input: with 3 inputs and 6 values, input
    // 1 is judged by m[1] and m[4]. A size that is no multiple of cols leaves reads as it is.
    if (cols != 0 && m.size() % cols == 0) {
      bool any = false;
      for (std::size_t k = 0; k < cols; ++k) {
        if (!reads[k]) continue;
        bool zero = true;
        for (std::size_t row = 0; row < m.size() / cols; ++row)
          zero = zero && m[row * cols + k] == 0.0;
        if (zero) {
          reads[k] = false;
          any = true;
        }
      }
      if (any && deciding) deciding->push_back(r.by_column);
    }
  }
  return reads;
}

}  // namespace orvel::gen
