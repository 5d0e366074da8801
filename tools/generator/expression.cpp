// Expressions in numeric fields: + - * / ^, parentheses, sqrt exp log sin
// cos, pi and the diagram's parameters, evaluated in double precision in
// the order written (a - b - c is (a - b) - c; ^ binds tighter than a sign
// and groups to the right, as in 2^3^2 = 2^9).
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "generator.hpp"
#include "text_cursor.hpp"

namespace orvel::gen {
namespace {

// Evaluates while it parses, without building a tree: each grammar level is a method that returns
// a double and calls the next tighter level, from sums through products and signs to powers and
// atoms, which recurse into sums for parentheses and function arguments. The methods share the
// read position pos_ and the error text error_. After a failure they return a placeholder such as
// 0, and run() discards it because error_ is no longer empty. A parser serves one run, since
// nothing resets its position or error.
class ExpressionParser : TextCursor {
 public:
  ExpressionParser(const std::string& text, const Scope& scope) : TextCursor(text), scope_(scope) {}

  // On success only *value is written, on failure only *error, so a caller's previous value
  // survives a bad expression.
  bool run(double* value, std::string* error) {
    const double v = sum();
    skip();
    // sum() stops at the first character it cannot use, so "2 3" yields 2 and the leftover "3" is
    // reported here.
    if (error_.empty() && pos_ != s_.size()) fail("unexpected '" + s_.substr(pos_) + "'");
    // Division by zero and sqrt(-1) do not stop the evaluation; they show up here as an infinity
    // or a NaN.
    if (error_.empty() && !std::isfinite(v))
      fail("the expression gives " + std::string(std::isnan(v) ? "NaN" : "an infinite value"));
    if (!error_.empty()) {
      *error = error_;
      return false;
    }
    *value = v;
    return true;
  }

 private:
  // Parentheses, function calls and powers nest by recursion: a bound keeps
  // a hostile expression from exhausting the stack.
  static constexpr int kDeepest = 200;
  bool too_deep() {
    if (depth_ < kDeepest) return false;
    fail("the expression nests deeper than " + std::to_string(kDeepest) + " levels");
    // Jumping to the end leaves the unwinding callers no input to go on parsing.
    pos_ = s_.size();
    return true;
  }
  double sum() {
    if (too_deep()) return 0;
    ++depth_;
    const double v = sum_of_products();
    --depth_;
    return v;
  }
  double sum_of_products() {
    double v = product();
    for (;;) {
      if (eat('+')) v = v + unsigned_product();
      else if (eat('-')) v = v - unsigned_product();
      else return v;
    }
  }
  // After a + or -: "5 - -3" doubles the sign.
  double unsigned_product() {
    // Only the first factor is checked: "5 - 3 * -2" passes, because product() reads the -2, and
    // gives 11.
    skip();
    if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) {
      fail("a sign may not follow a sign");
      return 0;
    }
    return product();
  }
  double product() {
    double v = signed_power();
    for (;;) {
      if (eat('*')) v = v * signed_power();
      else if (eat('/')) v = v / signed_power();
      else return v;
    }
  }
  // One sign at most: "--5" is refused, "-(-5)" and "2 * -3" are not.
  double signed_power() {
    skip();
    if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) {
      const bool minus = s_[pos_++] == '-';
      skip();
      if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) {
        fail("a sign may not follow a sign");
        return 0;
      }
      // The sign is applied after the power, so -2^2 is -(2^2) = -4.
      const double v = power();
      return minus ? -v : v;
    }
    return power();
  }
  double power() {
    const double base = atom();
    if (!eat('^')) return base;
    if (too_deep()) return 0;
    ++depth_;
    // Going through signed_power() allows 2^-1 = 0.5 and makes the recursion group to the right.
    // This path bypasses sum(), so it has to count its own depth.
    const double exponent = signed_power();
    --depth_;
    return std::pow(base, exponent);
  }
  double atom() {
    skip();
    if (eat('(')) {
      const double v = sum();
      if (!eat(')')) fail("missing ')'");
      return v;
    }
    if (pos_ < s_.size() &&
        (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) {
      // A decimal literal: digits, a point, an exponent (signed once).
      const std::size_t start = pos_;
      // Points are collected without counting them; "1.2.3" is refused below because strtod stops
      // before the second point.
      while (pos_ < s_.size() &&
             (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.'))
        ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
        // The exponent is looked at through p, and pos_ moves only once a digit is found. In "2e"
        // the literal is just 2 and the "e" stays unread.
        std::size_t p = pos_ + 1;
        if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
        if (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) {
          pos_ = p;
          while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        }
      }
      const std::string literal = s_.substr(start, pos_ - start);
      char* end = nullptr;
      const double v = std::strtod(literal.c_str(), &end);
      if (end != literal.c_str() + literal.size()) fail("'" + literal + "' is not a number");
      else if (!std::isfinite(v)) fail("'" + literal + "' is beyond the range of a double");
      return v;
    }
    // Digits were handled above, so a word starts with a letter or an underscore. It is read whole
    // before any comparison, so "pi2" is looked up as a parameter and not as pi.
    std::string word;
    while (pos_ < s_.size() &&
           (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
      word += s_[pos_++];
    if (word.empty()) {
      fail(pos_ < s_.size() ? "unexpected '" + s_.substr(pos_, 1) + "'" : "an operand is missing");
      return 0;
    }
    if (word == "pi") return std::numbers::pi;
    static const std::pair<const char*, double (*)(double)> functions[] = {
        {"sqrt", [](double x) { return std::sqrt(x); }},
        {"exp", [](double x) { return std::exp(x); }},
        {"log", [](double x) { return std::log(x); }},
        {"sin", [](double x) { return std::sin(x); }},
        {"cos", [](double x) { return std::cos(x); }}};
    for (const auto& [name, f] : functions) {
      if (word != name) continue;
      if (!eat('(')) {
        fail(word + " needs its argument in parentheses");
        return 0;
      }
      const double x = sum();
      if (!eat(')')) fail("missing ')'");
      return f(x);
    }
    // Parameters come last, so one named like a constant or function could never be reached;
    // reserved_name() lists those names.
    if (const auto it = scope_.find(word); it != scope_.end()) return it->second;
    fail("no parameter '" + word + "'");
    return 0;
  }

  // Held by reference, so the scope must outlive the parser.
  const Scope& scope_;
  // Counts open sum() calls and pending exponents together; the outermost sum() already takes one
  // level.
  int depth_ = 0;
};

}  // namespace

bool evaluate_expression(const std::string& text, const Scope& scope, double* value,
                         std::string* error) {
  return ExpressionParser(text, scope).run(value, error);
}

// Must match the words atom() handles itself: a function added there needs its name here too. The
// comparison is case-sensitive, so "Pi" is not reserved.
bool reserved_name(const std::string& name) {
  for (const char* r : {"pi", "sqrt", "exp", "log", "sin", "cos"})
    if (name == r) return true;
  return false;
}

}  // namespace orvel::gen
