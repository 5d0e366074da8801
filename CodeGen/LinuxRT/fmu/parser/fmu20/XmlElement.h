// Element tree of a parsed FMI 2.0 model description. Every node owns its
// attribute texts and its children.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "XmlParser.h"

namespace orvel::fmi {

// Owning, ordered sequence with range-checked access by index.
template <class T>
using ElementList = std::vector<std::unique_ptr<T>>;

class Element {
 public:
  explicit Element(XmlParser::Elm kind) : type(kind) {}
  virtual ~Element() = default;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  XmlParser::Elm type;
  // Kept ordered by ascending Att, whatever the order in the file.
  std::map<XmlParser::Att, std::string> attributes;

  const char* getAttributeValue(XmlParser::Att att) const;
  int getAttributeInt(XmlParser::Att att, XmlParser::ValueStatus* vs) const;
  unsigned int getAttributeUInt(XmlParser::Att att, XmlParser::ValueStatus* vs) const;
  double getAttributeDouble(XmlParser::Att att, XmlParser::ValueStatus* vs) const;
  bool getAttributeBool(XmlParser::Att att, XmlParser::ValueStatus* vs) const;
  // The attribute as an enumerated value; `absent` when it is missing.
  XmlParser::Enu getAttributeEnu(XmlParser::Att att, XmlParser::Enu absent) const;
};

class ListElement : public Element {
 public:
  using Element::Element;
  ElementList<Element> list;
};

class Unit : public Element {
 public:
  Unit() : Element(elm_Unit) {}
  ElementList<Element> displayUnits;
  std::unique_ptr<Element> baseUnit;
};

class SimpleType : public Element {
 public:
  SimpleType() : Element(elm_SimpleType) {}
  std::unique_ptr<Element> typeSpec;
};

class Component : public Element {
 public:
  using Element::Element;
  ElementList<Element> files;
};

class ScalarVariable : public Element {
 public:
  ScalarVariable() : Element(elm_ScalarVariable) {}
  std::unique_ptr<Element> typeSpec;
  ElementList<Element> annotations;

  fmi2ValueReference getValueReference() const;
  // Absent attributes take their defaults: continuous, local.
  XmlParser::Enu getVariability() const;
  XmlParser::Enu getCausality() const;
};

class ModelStructure : public Element {
 public:
  ModelStructure() : Element(elm_ModelStructure) {}
  ElementList<Element> outputs;
  ElementList<Element> derivatives;
  ElementList<Element> discreteStates;
  ElementList<Element> initialUnknowns;
};

class ModelDescription : public Element {
 public:
  ModelDescription() : Element(elm_fmiModelDescription) {}
  ElementList<Unit> unitDefinitions;
  ElementList<SimpleType> typeDefinitions;
  std::unique_ptr<Component> modelExchange;
  std::unique_ptr<Component> coSimulation;
  ElementList<Element> logCategories;
  std::unique_ptr<Element> defaultExperiment;
  ElementList<Element> vendorAnnotations;
  ElementList<ScalarVariable> modelVariables;
  std::unique_ptr<ModelStructure> modelStructure;

  SimpleType* getSimpleType(const char* name) const;
  ScalarVariable* getVariable(const char* name) const;
  // The variable's description, or that of its declared type.
  const char* getDescriptionForVariable(const ScalarVariable* sv) const;
};

}  // namespace orvel::fmi
