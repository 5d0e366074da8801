// The flat interface over the parser classes. Nothing thrown inside may reach
// a C caller: every entry turns a failure into its null or zero result.
#include "XmlParserCApi.h"

#include <cstdio>
#include <cstdlib>

#include "fmu20/XmlElement.h"
#include "fmu20/XmlParser.h"

using orvel::fmi::ElementList;

namespace {

// Runs body and hands back its result, or fallback when anything is thrown. The noexcept is sound
// because the catch takes every exception type. Entries that may allocate go through here, since
// std::bad_alloc must not unwind into C frames.
template <class F, class R>
R guarded(R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

// Null for an index outside the list, never an access past its end.
template <class T>
T* at(const ElementList<T>& list, int index) {
  // The sign test has to come first: cast to size_t, -1 would become a huge number. With three
  // entries, indices 0 to 2 return an element, while -1 and 3 return null.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(index)].get();
}

// The narrowing to int holds for a parsed tree, as the parser refuses documents of more than
// 1,000,000 elements.
template <class T>
int size(const ElementList<T>& list) {
  return static_cast<int>(list.size());
}

}  // namespace

extern "C" {

ModelDescription* parse(char* xmlPath) {
  // The cast gives guarded its result type; a bare nullptr would deduce std::nullptr_t instead.
  // The parser object dies when the lambda returns, which the tree survives because its nodes hold
  // their own copies of the texts.
  return guarded<>(static_cast<ModelDescription*>(nullptr), [&] {
    XmlParser parser(xmlPath);
    return parser.parse();
  });
}

// Element has a virtual destructor, so deleting through the base destroys the whole
// ModelDescription with its children and texts. A null md is a no-op.
void freeModelDescription(ModelDescription* md) { delete static_cast<Element*>(md); }

int getUnitDefinitionsSize(ModelDescription* md) { return md ? size(md->unitDefinitions) : 0; }
Unit* getUnitDefinition(ModelDescription* md, int index) {
  return md ? at(md->unitDefinitions, index) : nullptr;
}
int getTypeDefinitionsSize(ModelDescription* md) { return md ? size(md->typeDefinitions) : 0; }
SimpleType* getTypeDefinition(ModelDescription* md, int index) {
  return md ? at(md->typeDefinitions, index) : nullptr;
}
// Either of these two may be null for a parsed description, but not both: the parser refuses a
// document that gives neither.
Component* getModelExchange(ModelDescription* md) { return md ? md->modelExchange.get() : nullptr; }
Component* getCoSimulation(ModelDescription* md) { return md ? md->coSimulation.get() : nullptr; }
int getLogCategoriesSize(ModelDescription* md) { return md ? size(md->logCategories) : 0; }
Element* getLogCategory(ModelDescription* md, int index) {
  return md ? at(md->logCategories, index) : nullptr;
}
Element* getDefaultExperiment(ModelDescription* md) {
  return md ? md->defaultExperiment.get() : nullptr;
}
int getVendorAnnotationsSize(ModelDescription* md) { return md ? size(md->vendorAnnotations) : 0; }
Element* getVendorAnnotation(ModelDescription* md, int index) {
  return md ? at(md->vendorAnnotations, index) : nullptr;
}
int getScalarVariableSize(ModelDescription* md) { return md ? size(md->modelVariables) : 0; }
ScalarVariable* getScalarVariable(ModelDescription* md, int index) {
  return md ? at(md->modelVariables, index) : nullptr;
}
ModelStructure* getModelStructure(ModelDescription* md) {
  return md ? md->modelStructure.get() : nullptr;
}
// The lookups by name need no guarded call, as they only compare C strings and allocate nothing. A
// null name is handled by the method itself and finds nothing.
SimpleType* getSimpleType(ModelDescription* md, const char* name) {
  return md ? md->getSimpleType(name) : nullptr;
}
ScalarVariable* getVariable(ModelDescription* md, const char* name) {
  return md ? md->getVariable(name) : nullptr;
}
const char* getDescriptionForVariable(ModelDescription* md, ScalarVariable* sv) {
  return md ? md->getDescriptionForVariable(sv) : nullptr;
}

// Returns the number of outputs, as do its siblings for discrete states and initial unknowns; the
// elements themselves come from the accessors that take an index.
int getOutputs(ModelStructure* ms) { return ms ? size(ms->outputs) : 0; }
Element* getOutput(ModelStructure* ms, int index) { return ms ? at(ms->outputs, index) : nullptr; }
int getDerivativesSize(ModelStructure* ms) { return ms ? size(ms->derivatives) : 0; }
Element* getDerivative(ModelStructure* ms, int index) {
  return ms ? at(ms->derivatives, index) : nullptr;
}
int getDiscreteStates(ModelStructure* ms) { return ms ? size(ms->discreteStates) : 0; }
Element* getDiscreteState(ModelStructure* ms, int index) {
  return ms ? at(ms->discreteStates, index) : nullptr;
}
int getInitialUnknowns(ModelStructure* ms) { return ms ? size(ms->initialUnknowns) : 0; }
Element* getInitialUnknown(ModelStructure* ms, int index) {
  return ms ? at(ms->initialUnknowns, index) : nullptr;
}

// Non-null for every variable of a parsed tree, since the parser refuses a variable without a
// type.
Element* getTypeSpec(ScalarVariable* sv) { return sv ? sv->typeSpec.get() : nullptr; }
int getAnnotationsSize(ScalarVariable* sv) { return sv ? size(sv->annotations) : 0; }
Element* getAnnotation(ScalarVariable* sv, int index) {
  return sv ? at(sv->annotations, index) : nullptr;
}
// The 0 returned for a null sv is also a legal value reference, so a caller that must tell them
// apart has to test sv first.
fmi2ValueReference getValueReference(ScalarVariable* sv) {
  return sv ? sv->getValueReference() : 0;
}
// A null sv gives enu_BAD_DEFINED, whereas a variable that merely lacks the attribute gives the
// default: continuous here, local for the causality.
Enu getVariability(ScalarVariable* sv) { return sv ? sv->getVariability() : enu_BAD_DEFINED; }
Enu getCausality(ScalarVariable* sv) { return sv ? sv->getCausality() : enu_BAD_DEFINED; }

int getFilesSize(Component* c) { return c ? size(c->files) : 0; }
Element* getFile(Component* c, int index) { return c ? at(c->files, index) : nullptr; }
Element* getTypeSpecDef(SimpleType* st) { return st ? st->typeSpec.get() : nullptr; }
Element* getBaseUnit(Unit* u) { return u ? u->baseUnit.get() : nullptr; }
int getDisplayUnitsSize(Unit* u) { return u ? size(u->displayUnits) : 0; }
Element* getDisplayUnit(Unit* u, int index) { return u ? at(u->displayUnits, index) : nullptr; }
int getListSize(ListElement* le) { return le ? size(le->list) : 0; }
Element* getElementFromList(ListElement* le, int index) { return le ? at(le->list, index) : nullptr; }

Elm getElementType(Element* el) { return el ? el->type : elm_BAD_DEFINED; }

const char* getElementTypeName(Element* el) {
  // The range check keeps elm_BAD_DEFINED, which is -1, from indexing the name table.
  if (el == nullptr || el->type < 0 || el->type >= SIZEOF_ELM) return nullptr;
  return XmlParser::elmNames[el->type];
}

// The result is a flat array of 2 * count strings, and n receives the number of pairs, not of
// strings. An element with guid and modelName gives n = 2 and the order "modelName", its text,
// "guid", its text, because att_modelName is 1 and att_guid is 2.
const char** getAttributesAsArray(Element* el, int* n) {
  const int count = el ? static_cast<int>(el->attributes.size()) : 0;
  if (n != nullptr) *n = count;
  // One extra slot keeps a zero-length request a real allocation to free.
  auto** array = static_cast<const char**>(std::calloc(2 * static_cast<std::size_t>(count) + 1,
                                                        sizeof(const char*)));
  if (array == nullptr) {
    std::printf("Out of memory\n");
    // Resets the count already stored above, so a caller looping up to n never touches the null
    // array.
    if (n != nullptr) *n = 0;
    return nullptr;
  }
  // A null element still yields an array, with n = 0, which the caller frees like any other.
  if (el == nullptr) return array;
  int k = 0;
  for (const auto& [att, text] : el->attributes) {  // the map keeps ascending Att order
    array[2 * k] = XmlParser::attNames[att];
    // Borrowed from the element, so the text pointers die with the tree even though the array
    // itself lives on.
    array[2 * k + 1] = text.c_str();
    ++k;
  }
  return array;
}

const char* getAttributeValue(Element* el, Att att) {
  return el ? el->getAttributeValue(att) : nullptr;
}

// static: an unnamed namespace does not keep a C-linkage name in the object.
static void missing(ValueStatus* vs) {
  if (vs != nullptr) *vs = valueMissing;
}

int getAttributeInt(Element* el, Att att, ValueStatus* vs) {
  // The null case is settled before guarded and reported as valueMissing, the same status as an
  // absent attribute. The comma expression sets the status and then returns the zero.
  if (el == nullptr) return missing(vs), 0;
  return guarded(0, [&] { return el->getAttributeInt(att, vs); });
}
unsigned int getAttributeUInt(Element* el, Att att, ValueStatus* vs) {
  if (el == nullptr) return missing(vs), 0u;
  return guarded(0u, [&] { return el->getAttributeUInt(att, vs); });
}
double getAttributeDouble(Element* el, Att att, ValueStatus* vs) {
  if (el == nullptr) return missing(vs), 0.0;
  // The conversion copies the text into a std::string while trimming it, so it can throw when
  // memory runs out.
  return guarded(0.0, [&] { return el->getAttributeDouble(att, vs); });
}
int getAttributeBool(Element* el, Att att, ValueStatus* vs) {
  if (el == nullptr) return missing(vs), 0;
  return guarded(0, [&] { return el->getAttributeBool(att, vs) ? 1 : 0; });
}

}  // extern "C"
