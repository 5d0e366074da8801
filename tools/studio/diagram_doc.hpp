// The diagram as the studio's page edits it: the YAML file's tree with every
// scalar kept as the text written (so numbers stay exactly as the user typed
// them, expressions included), and the YAML written back in the format of
// docs/diagrams.md. Block positions live in the optional top-level key
// `layout` (block name -> [x, y]) that orvel-gen ignores.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace orvel::studio {

using Json = nlohmann::ordered_json;

// YAML text -> tree (maps -> objects in file order, lists -> arrays, scalars
// -> strings, empty scalars -> null). Throws std::runtime_error with
// "LINE:COLUMN: reason" on a YAML syntax error.
Json yaml_to_doc(const std::string& text);

// Tree -> YAML. Top-level keys one per line in the tree's order, blocks one
// flow map per line: the line of each block is `first_block_line + index`.
struct WrittenDiagram {
  std::string text;
  int first_block_line = 0;  // 1-based line of blocks[0], 0 without blocks
};
WrittenDiagram doc_to_yaml(const Json& doc);

// The text to save: when `doc` says the same as `original` apart from its
// layout, the original text with only its layout section replaced (comments
// and formatting kept); otherwise doc_to_yaml(doc).
std::string text_to_save(const std::string& original, const Json& doc);

// A scalar is written plain when YAML reads it back as the same text, else
// double-quoted with escapes. Control characters are escaped, never raw.
std::string yaml_scalar(const std::string& text);

}  // namespace orvel::studio
