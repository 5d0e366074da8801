#include "c_text.hpp"

#include <stdexcept>

namespace orvel::gen {

namespace {

// Length of the well-formed UTF-8 sequence of a non-ASCII character that
// starts at text[i], or 0: overlong forms, surrogates, code points above
// U+10FFFF and truncated sequences are not UTF-8.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t n = 0;
  unsigned long code = 0, least = 0;
  if (lead >= 0xc2 && lead <= 0xdf) n = 2, code = lead & 0x1fu, least = 0x80;
  else if (lead >= 0xe0 && lead <= 0xef) n = 3, code = lead & 0x0fu, least = 0x800;
  else if (lead >= 0xf0 && lead <= 0xf4) n = 4, code = lead & 0x07u, least = 0x10000;
  else return 0;
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xc0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i + k) & 0x3fu);
  }
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return n;
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The characters that reorder how a line is shown (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069): the compiler warns about them, and a
// reader could be shown code that is not there.
bool is_bidi_control(std::string_view text, std::size_t i, std::size_t n) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  if (n == 2) return byte(0) == 0xd8 && byte(1) == 0x9c;
  if (n != 3 || byte(0) != 0xe2) return false;
  if (byte(1) == 0x80)
    return byte(2) == 0x8e || byte(2) == 0x8f || (byte(2) >= 0xaa && byte(2) <= 0xae);
  return byte(1) == 0x81 && byte(2) >= 0xa6 && byte(2) <= 0xa9;
}

// Length of a character that generated C may hold as it is: 1 for printable
// ASCII, the sequence's length for other UTF-8 that does not reorder lines,
// 0 for a byte to escape or replace.
std::size_t plain_length(std::string_view text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return is_control(c) ? 0 : 1;
  const std::size_t n = utf8_length(text, i);
  return n != 0 && !is_bidi_control(text, i, n) ? n : 0;
}

}  // namespace

bool is_c_identifier(std::string_view text) {
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (text.empty() || !letter(text[0])) return false;
  for (const char c : text)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::string c_string_literal(std::string_view text) {
  std::string out = "\"";
  const auto octal = [&](unsigned char c) {
    // Always three digits, so that a digit after it is never taken in.
    out += '\\';
    out += static_cast<char>('0' + ((c >> 6) & 7));
    out += static_cast<char>('0' + ((c >> 3) & 7));
    out += static_cast<char>('0' + (c & 7));
  };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\' || c == '?') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\n') {
      out += "\\n";
      ++i;
    } else if (const std::size_t n = plain_length(text, i)) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      octal(c);
      ++i;
    }
  }
  return out + "\"";
}

std::string c_comment(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (is_control(c)) {
      out += ' ';
      ++i;
    } else if ((c == '*' && next == '/') || (c == '/' && next == '*') ||
               (c == '?' && next == '?')) {
      out += static_cast<char>(c);
      out += ' ';
      ++i;  // the second character is looked at again: "*//*" gives "* // *"
    } else if (const std::size_t n = plain_length(text, i)) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += '_';
      ++i;
    }
  }
  return out;
}

bool xml_representable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = utf8_length(text, i);
    if (n == 0) return false;
    // U+FFFE and U+FFFF are not characters of XML either.
    if (n == 3 && c == 0xef && static_cast<unsigned char>(text[i + 1]) == 0xbf &&
        static_cast<unsigned char>(text[i + 2]) >= 0xbe)
      return false;
    i += n;
  }
  return true;
}

std::string xml_attribute(std::string_view text) {
  if (!xml_representable(text))
    throw std::invalid_argument("text that XML cannot hold reached an attribute");
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace orvel::gen
