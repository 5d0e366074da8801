// What the generator's two expression parsers share: a position in a text,
// blanks skipped before each token, and the first error kept.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

namespace orvel::gen {

class TextCursor {
 protected:
  explicit TextCursor(const std::string& text) : s_(text) {}

  void skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool eat(char c) {
    skip();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void fail(const std::string& why) {
    if (error_.empty()) error_ = why;
  }

  const std::string& s_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace orvel::gen
