/*
 * Reads typed values out of the attribute texts held by the element tree and looks up types and
 * variables by name. Each typed read fetches the raw text, trims it, converts it and reports
 * through an optional status whether the attribute was missing, illegal or defined. A failed read
 * returns zero or false, so only the status tells it from a genuine zero. Returned pointers are
 * borrowed from the tree.
 */
#include "XmlElement.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orvel::fmi {

namespace {

void report(XmlParser::ValueStatus* vs, XmlParser::ValueStatus what) {
  if (vs != nullptr) *vs = what;
}

// Attribute values of numeric types may carry surrounding blanks; nothing
// else may surround the number.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Succeeds only if the whole trimmed text is one decimal number. " 42 " gives 42; "42x" leaves end
// at the x and fails, as does an empty text. errno is cleared first because strtoll sets it on
// overflow but never resets it.
bool to_long(const std::string& text, long long& value) {
  const std::string t = trimmed(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(t.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

}  // namespace

const char* Element::getAttributeValue(XmlParser::Att att) const {
  auto it = attributes.find(att);
  return it == attributes.end() ? nullptr : it->second.c_str();
}

int Element::getAttributeInt(XmlParser::Att att, XmlParser::ValueStatus* vs) const {
  const char* text = getAttributeValue(att);
  if (text == nullptr) return report(vs, valueMissing), 0;
  long long v = 0;
  // The text is parsed as long long so that a value outside int, such as 3000000000, is seen and
  // refused instead of truncated.
  if (!to_long(text, v) || v < INT_MIN || v > INT_MAX) return report(vs, valueIllegal), 0;
  report(vs, valueDefined);
  return static_cast<int>(v);
}

unsigned int Element::getAttributeUInt(XmlParser::Att att, XmlParser::ValueStatus* vs) const {
  const char* text = getAttributeValue(att);
  if (text == nullptr) return report(vs, valueMissing), 0;
  long long v = 0;
  // A minus sign is refused rather than wrapped round.
  if (!to_long(text, v) || v < 0 || v > static_cast<long long>(UINT_MAX))
    return report(vs, valueIllegal), 0;
  report(vs, valueDefined);
  return static_cast<unsigned int>(v);
}

double Element::getAttributeDouble(XmlParser::Att att, XmlParser::ValueStatus* vs) const {
  const char* text = getAttributeValue(att);
  if (text == nullptr) return report(vs, valueMissing), 0.0;
  const std::string t = trimmed(text);
  // Hexadecimal floating point is C, not XML.
  if (t.empty() || t.find_first_of("xX") != std::string::npos) return report(vs, valueIllegal), 0.0;
  // Cleared so that the ERANGE test below sees only this conversion: "1e999" gives infinity with
  // ERANGE and is illegal, while "1e-999" is accepted.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // Underflow to a tiny or zero value is accepted; overflow is not a number we can keep.
  if (*end != '\0' || (errno == ERANGE && std::isinf(v))) return report(vs, valueIllegal), 0.0;
  report(vs, valueDefined);
  return v;
}

bool Element::getAttributeBool(XmlParser::Att att, XmlParser::ValueStatus* vs) const {
  const char* text = getAttributeValue(att);
  if (text == nullptr) return report(vs, valueMissing), false;
  const std::string t = trimmed(text);
  // Only these four lower-case spellings count; "True" is illegal.
  if (t == "true" || t == "1") return report(vs, valueDefined), true;
  if (t == "false" || t == "0") return report(vs, valueDefined), false;
  report(vs, valueIllegal);
  return false;
}

XmlParser::Enu Element::getAttributeEnu(XmlParser::Att att, XmlParser::Enu absent) const {
  const char* text = getAttributeValue(att);
  // The fallback covers only a missing attribute. A text that is no known name gives
  // enu_BAD_DEFINED.
  return text == nullptr ? absent : XmlParser::enuFromName(text);
}

fmi2ValueReference ScalarVariable::getValueReference() const {
  // No status is asked for, because the parser has already refused variables whose valueReference
  // is missing or illegal.
  return getAttributeUInt(att_valueReference, nullptr);
}

XmlParser::Enu ScalarVariable::getVariability() const {
  return getAttributeEnu(att_variability, enu_continuous);
}

XmlParser::Enu ScalarVariable::getCausality() const {
  return getAttributeEnu(att_causality, enu_local);
}

SimpleType* ModelDescription::getSimpleType(const char* name) const {
  if (name == nullptr) return nullptr;
  // Linear search in document order, so the first match wins if a name occurs twice.
  for (const auto& t : typeDefinitions) {
    const char* n = t->getAttributeValue(att_name);
    if (n != nullptr && std::strcmp(n, name) == 0) return t.get();
  }
  return nullptr;
}

ScalarVariable* ModelDescription::getVariable(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const auto& v : modelVariables) {
    const char* n = v->getAttributeValue(att_name);
    if (n != nullptr && std::strcmp(n, name) == 0) return v.get();
  }
  return nullptr;
}

const char* ModelDescription::getDescriptionForVariable(const ScalarVariable* sv) const {
  if (sv == nullptr) return nullptr;
  // The variable's own description wins even when it is an empty string.
  if (const char* d = sv->getAttributeValue(att_description)) return d;
  const char* declared = sv->typeSpec ? sv->typeSpec->getAttributeValue(att_declaredType) : nullptr;
  // A null declared name is passed on deliberately: getSimpleType answers it with null, which ends
  // in the null result below.
  if (const SimpleType* t = getSimpleType(declared)) return t->getAttributeValue(att_description);
  return nullptr;
}

}  // namespace orvel::fmi
