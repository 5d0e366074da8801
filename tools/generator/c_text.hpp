// Diagram text on its way into generated C and XML. A diagram is written by
// someone else than the importer that loads the code made from it, so every
// text goes through the one function of the context it lands in, and a text
// that must be a name is checked as one. Nothing a diagram says can then end
// a comment, a string or an attribute early.
#pragma once

#include <string>
#include <string_view>

namespace orvel::gen {

// Letters, digits and _, not starting with a digit (ASCII only).
bool is_c_identifier(std::string_view text);

// A C string literal, quotes included, that holds exactly the bytes of text:
// quote, backslash and every '?' escaped (no trigraph can form, whatever the
// compiler's mode), control characters and bytes that are not UTF-8 written
// as three-digit octal escapes, and so are the characters that reorder how
// a line is shown. A NUL ends the string as C reads it.
std::string c_string_literal(std::string_view text);

// Text for the inside of a /* */ comment, on one line: it can neither end
// the comment nor open a nested one, splice lines (no control characters
// stay, "??" is parted so no trigraph forms) nor hold bytes that are not
// UTF-8 or characters that reorder how a line is shown (each byte becomes
// '_').
std::string c_comment(std::string_view text);

// Whether an XML 1.0 document can hold text: valid UTF-8 without the control
// characters XML forbids (all below 0x20 but tab, line feed and carriage
// return, which attributes hold only as character references).
bool xml_representable(std::string_view text);
// The value of an XML attribute written between double quotes: & < > " and
// the whitespace characters that attribute normalisation would turn into
// spaces escaped. Throws std::invalid_argument for a text that is not
// xml_representable: the reader refuses those with a place in the diagram.
std::string xml_attribute(std::string_view text);

}  // namespace orvel::gen
