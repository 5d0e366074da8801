/*
 * Appends JSON strings and numbers to a growing text, and reads one flat object back with a small
 * recursive-descent reader. The reader moves one index over a view of the caller's text: object()
 * takes a key and a colon, value() picks the kind from the next characters, and the shared helpers
 * skip blanks before they match. A failure at any depth comes back as false and ends the parse as
 * nullopt, so a caller never gets a half-read object.
 */
#include "json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvel::monitor::json {

void append_string(std::string& out, std::string_view s) {
  out += '"';
  for (const char c : s) {
    // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 would be negative and
    // pass for a control character. Bytes from 0x80 up are copied as they are.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  out += '"';
}

void append_number(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room
  // here.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, r.ptr);
}

namespace {

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  std::optional<Object> object() {
    Object o;
    if (!take('{')) return std::nullopt;
    if (take('}')) return end_of_text() ? std::optional(o) : std::nullopt;
    do {
      std::string key;
      if (!string(key) || !take(':')) return std::nullopt;
      Value v;
      if (!value(v)) return std::nullopt;
      // A key given twice keeps its last value.
      o[key] = std::move(v);
    } while (take(','));
    // Text after the closing brace makes the whole object invalid, as a trailing comma does, since
    // the loop then expects another key.
    if (!take('}') || !end_of_text()) return std::nullopt;
    return o;
  }

 private:
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool take(char c) {
    blanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool end_of_text() {
    blanks();
    return i_ == s_.size();
  }
  bool word(std::string_view w) {
    blanks();
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool number(double& x) {
    blanks();
    const char* b = s_.data() + i_;
    // from_chars stops at the end of the view, which need not be null-terminated, and ignores the
    // locale.
    const auto r = std::from_chars(b, s_.data() + s_.size(), x);
    if (r.ec != std::errc()) return false;
    i_ += static_cast<std::size_t>(r.ptr - b);
    return true;
  }
  // Strings of the page are names: escapes other than \uXXXX below 0x80
  // and the one-letter ones are refused.
  bool string(std::string& out) {
    if (!take('"')) return false;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return false;
      const char e = s_[i_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (i_ + 4 > s_.size()) return false;
          unsigned code = 0;
          const auto r = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, code, 16);
          if (r.ptr != s_.data() + i_ + 4 || code >= 0x80) return false;
          out += static_cast<char>(code);
          i_ += 4;
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool value(Value& v) {
    blanks();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '"') {
      v.kind = Value::Kind::kString;
      return string(v.text);
    }
    if (c == '[') {
      ++i_;
      v.kind = Value::Kind::kNumbers;
      if (take(']')) return true;
      do {
        double x;
        if (!number(x)) return false;
        v.numbers.push_back(x);
      } while (take(','));
      return take(']');
    }
    if (word("true")) {
      v.kind = Value::Kind::kBool;
      v.boolean = true;
      return true;
    }
    if (word("false")) {
      v.kind = Value::Kind::kBool;
      return true;
    }
    if (word("null")) return true;
    // Whatever is left must be a number, so a nested object fails here.
    v.kind = Value::Kind::kNumber;
    return number(v.number);
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<Object> parse_flat_object(std::string_view text) { return Reader(text).object(); }

}  // namespace orvel::monitor::json
