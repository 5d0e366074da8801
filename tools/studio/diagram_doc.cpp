/*
 * Converts between YAML text and an ordered JSON tree, and chooses the text to save. Reading goes
 * through yaml_to_doc and node_to_doc; writing goes through doc_to_yaml, where write_value
 * recurses and yaml_scalar decides on quotes for keys and texts alike. text_to_save ties the two
 * together: it reads the original again, compares trees without their layout, and rewrites only
 * the layout section when they agree.
 */
#include "diagram_doc.hpp"

#include <cstdio>
#include <stdexcept>

#include <yaml-cpp/yaml.h>

namespace orvel::studio {

namespace {

// Recurses with no number or boolean conversion: 1e-3 stays the string "1e-3". A key met twice
// keeps the later value.
Json node_to_doc(const YAML::Node& n) {
  switch (n.Type()) {
    case YAML::NodeType::Map: {
      Json o = Json::object();
      for (const auto& kv : n) o[kv.first.Scalar()] = node_to_doc(kv.second);
      return o;
    }
    case YAML::NodeType::Sequence: {
      Json a = Json::array();
      for (const auto& item : n) a.push_back(node_to_doc(item));
      return a;
    }
    case YAML::NodeType::Scalar: return n.Scalar();
    default: return nullptr;
  }
}

bool plain_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '.' || c == '+' || c == '-' || c == '*' || c == '/' || c == '^' ||
         c == '(' || c == ')' || c == ' ';
}

// Texts YAML would read as something else than a string of the same text.
bool reads_back_as_itself(const std::string& t) {
  // A leading * would be read as an alias, so *x is quoted while 2*x stays plain. Outer blanks
  // would be trimmed, and an empty text would come back as null.
  if (t.empty() || t.front() == ' ' || t.back() == ' ' || t.front() == '*') return false;
  // A dash followed by a blank opens a list entry; -3 and -x are unaffected.
  if (t == "-" || t.rfind("- ", 0) == 0) return false;
  // Colons, commas, brackets, braces, quotes and # are outside the plain set, so a text holding
  // one cannot split the flow map it is written into.
  for (char c : t)
    if (!plain_char(c)) return false;
  static const char* const kSpecial[] = {"~", "null", "Null", "NULL", "true", "True", "TRUE",
                                         "false", "False", "FALSE", "yes", "Yes", "no", "No",
                                         "on", "On", "off", "Off"};
  for (const char* s : kSpecial)
    if (t == s) return false;
  return true;
}

void write_value(const Json& v, std::string& out);

void write_flow_map(const Json& o, std::string& out) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : o.items()) {
    if (!first) out += ", ";
    first = false;
    out += yaml_scalar(key);
    out += ": ";
    write_value(value, out);
  }
  out += '}';
}

// Writes everything in flow style and adds no line break at any depth, which is what keeps a block
// on a single line. A block with name g and in [a, b] becomes {name: g, in: [a, b]}.
void write_value(const Json& v, std::string& out) {
  if (v.is_null()) {
    out += "null";
  } else if (v.is_string()) {
    out += yaml_scalar(v.get<std::string>());
  } else if (v.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i != 0) out += ", ";
      write_value(v[i], out);
    }
    out += ']';
  } else if (v.is_object()) {
    write_flow_map(v, out);
  } else {
    out += yaml_scalar(v.dump());  // a number or a boolean the page sent as such
  }
}

int count_lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// The original text without its top-level `layout:` section (the key line
// and the indented or flow lines that follow it).
std::string without_layout(const std::string& text) {
  std::string out;
  bool skipping = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // The key must start at column 0, so a nested or indented layout: is kept. Skipping ends at
    // the next line that starts with neither a blank nor #, and that line is itself kept.
    if (line.rfind("layout:", 0) == 0) skipping = true;
    else if (skipping && !line.empty() && line[0] != ' ' && line[0] != '#') skipping = false;
    if (!skipping) out += line + (end < text.size() ? "\n" : "");
    at = end + 1;
  }
  return out;
}

// Returns an empty text when there are no positions, so callers can append the result
// unconditionally.
std::string layout_section(const Json& doc) {
  if (!doc.contains("layout") || !doc["layout"].is_object() || doc["layout"].empty()) return "";
  std::string out = "layout:\n";
  for (const auto& [name, pos] : doc["layout"].items()) {
    out += "  " + yaml_scalar(name) + ": ";
    write_value(pos, out);
    out += '\n';
  }
  return out;
}

// Takes its argument by value, so the erase leaves the caller's tree intact.
Json without_layout_key(Json doc) {
  if (doc.is_object()) doc.erase("layout");
  return doc;
}

}  // namespace

Json yaml_to_doc(const std::string& text) {
  try {
    const YAML::Node root = YAML::Load(text);
    if (!root.IsDefined() || root.IsNull()) return Json::object();
    return node_to_doc(root);
  } catch (const YAML::Exception& e) {
    throw std::runtime_error(std::to_string(e.mark.line + 1) + ":" +
                             std::to_string(e.mark.column + 1) + ": " + e.msg);
  }
}

std::string yaml_scalar(const std::string& text) {
  if (reads_back_as_itself(text)) return text;
  std::string out = "\"";
  // The byte must be unsigned: as a negative char, each byte of a UTF-8 sequence would pass the
  // test for control characters and be escaped. A line feed becomes \x0a, so even a multi-line
  // text stays on its line.
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

WrittenDiagram doc_to_yaml(const Json& doc) {
  WrittenDiagram w;
  for (const auto& [key, value] : doc.items()) {
    if (key == "layout") continue;  // written last
    const std::string k = yaml_scalar(key);
    if (key == "blocks" && value.is_array()) {
      w.text += k + ":\n";
      w.first_block_line = value.empty() ? 0 : count_lines(w.text) + 1;
      for (const Json& block : value) {
        w.text += "  - ";
        write_value(block, w.text);
        w.text += '\n';
      }
    } else if (value.is_object() && !value.empty()) {
      w.text += k + ":\n";
      for (const auto& [sub, v] : value.items()) {
        w.text += "  " + yaml_scalar(sub) + ": ";
        write_value(v, w.text);
        w.text += '\n';
      }
    } else if (value.is_array() && value.size() > 8) {
      // Lists of nine or more items take one line per item; shorter ones stay inline.
      w.text += k + ":\n";
      for (const Json& item : value) {
        w.text += "  - ";
        write_value(item, w.text);
        w.text += '\n';
      }
    } else {
      w.text += k + ": ";
      write_value(value, w.text);
      w.text += '\n';
    }
  }
  w.text += layout_section(doc);
  return w;
}

std::string text_to_save(const std::string& original, const Json& doc) {
  if (!original.empty()) {
    try {
      // The ordered tree compares keys in sequence, so moving a key counts as a change and the
      // whole text is written anew.
      if (without_layout_key(yaml_to_doc(original)) == without_layout_key(doc)) {
        std::string kept = without_layout(original);
        // Without this line feed, layout: would be glued to the end of the last kept line.
        if (!kept.empty() && kept.back() != '\n') kept += '\n';
        return kept + layout_section(doc);
      }
    } catch (const std::runtime_error&) {
      // an original that no longer reads is written anew
    }
  }
  return doc_to_yaml(doc).text;
}

}  // namespace orvel::studio
