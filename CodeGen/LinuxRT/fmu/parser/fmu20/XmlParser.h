// Reader of FMI 2.0 model descriptions, on libxml2's text reader. parse()
// builds the element tree that the flat C interface hands out; the tree
// outlives the parser.
#pragma once

#include <libxml/xmlreader.h>

#include <string>

#include "XmlParserCApi.h"

namespace orvel::fmi {

class ModelDescription;

class XmlParser {
 public:
  using Elm = ::Elm;
  using Att = ::Att;
  using Enu = ::Enu;
  using ValueStatus = ::ValueStatus;

  // Names as written in a model description, indexed by the enumerations.
  static const char* elmNames[SIZEOF_ELM];
  static const char* attNames[SIZEOF_ATT];
  static const char* enuNames[SIZEOF_ENU];

  static Elm elmFromName(const char* name);
  static Att attFromName(const char* name);
  static Enu enuFromName(const char* name);

  explicit XmlParser(char* xmlPath);
  ~XmlParser();
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  // A newly built tree, or null when the file cannot be read or is not a
  // valid FMI 2.0 model description (the cause is printed).
  ModelDescription* parse();

 private:
  std::string xmlPath_;
  xmlTextReaderPtr xmlReader_ = nullptr;
};

}  // namespace orvel::fmi
