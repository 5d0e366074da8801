// Fuzz target: any bytes as modelDescription.xml. The parser must refuse or
// accept without a fault, and every accessor must be safe on what it built.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "XmlParserCApi.h"

namespace {

// Reads one element through the generic accessors. Null is accepted, so walk can hand over
// whatever a lookup returned, including for an index out of range.
void touch(Element* e) {
  if (e == nullptr) return;
  int n = 0;
  const char** a = getAttributesAsArray(e, &n);
  // Each attribute takes two places in the array, hence 2 * n.
  for (int k = 0; a != nullptr && k < 2 * n; ++k)
    if (a[k] == nullptr) std::abort();
  std::free(a);
  ValueStatus vs;
  // Tries -1 as an attribute below the range; the last pass would be past the end, so it asks for
  // attribute 0 again.
  for (int att = -1; att <= SIZEOF_ATT; ++att) {
    getAttributeInt(e, static_cast<Att>(att < SIZEOF_ATT ? att : 0), &vs);
    getAttributeDouble(e, static_cast<Att>(att < SIZEOF_ATT ? att : 0), &vs);
  }
  getAttributeBool(e, att_name, &vs);
  getAttributeUInt(e, att_valueReference, &vs);
  getElementTypeName(e);
}

// Visits the tree behind a parsed description. Many loops run one past the reported size, and some
// start at -1, so that the lookups also meet indices outside their lists.
void walk(ModelDescription* md) {
  touch(reinterpret_cast<Element*>(md));
  for (int k = -1; k <= getUnitDefinitionsSize(md); ++k) {
    Unit* u = getUnitDefinition(md, k);
    touch(reinterpret_cast<Element*>(u));
    touch(getBaseUnit(u));
    for (int j = 0; j < getDisplayUnitsSize(u); ++j) touch(getDisplayUnit(u, j));
  }
  for (int k = -1; k <= getTypeDefinitionsSize(md); ++k) {
    SimpleType* t = getTypeDefinition(md, k);
    touch(getTypeSpecDef(t));
    // Only an enumeration is treated as a list here; the cast below depends on this check.
    if (getElementType(getTypeSpecDef(t)) == elm_Enumeration) {
      auto* list = reinterpret_cast<ListElement*>(getTypeSpecDef(t));
      for (int j = 0; j <= getListSize(list); ++j) touch(getElementFromList(list, j));
    }
  }
  for (Component* c : {getModelExchange(md), getCoSimulation(md)})
    for (int j = -1; j <= getFilesSize(c); ++j) touch(getFile(c, j));
  for (int k = 0; k <= getLogCategoriesSize(md); ++k) touch(getLogCategory(md, k));
  touch(getDefaultExperiment(md));
  for (int k = 0; k <= getVendorAnnotationsSize(md); ++k) touch(getVendorAnnotation(md, k));
  for (int k = -1; k <= getScalarVariableSize(md); ++k) {
    ScalarVariable* sv = getScalarVariable(md, k);
    touch(getTypeSpec(sv));
    getValueReference(sv);
    getCausality(sv);
    getVariability(sv);
    getDescriptionForVariable(md, sv);
    for (int j = 0; j <= getAnnotationsSize(sv); ++j) touch(getAnnotation(sv, j));
    // A variable that has a name must also be found by that name; abort turns a miss into a
    // finding. With duplicate names any match will do.
    const char* name = getAttributeValue(reinterpret_cast<Element*>(sv), att_name);
    if (name != nullptr && getVariable(md, name) == nullptr) std::abort();
  }
  ModelStructure* ms = getModelStructure(md);
  for (int k = 0; k <= getOutputs(ms); ++k) touch(getOutput(ms, k));
  for (int k = 0; k <= getDerivativesSize(ms); ++k) touch(getDerivative(ms, k));
  for (int k = 0; k <= getDiscreteStates(ms); ++k) touch(getDiscreteState(ms, k));
  for (int k = 0; k <= getInitialUnknowns(ms); ++k) touch(getInitialUnknown(ms, k));
}

// One scratch file per fuzzing process, removed when it ends.
std::string g_input;

void remove_input() { std::remove(g_input.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file is created on the first input and reused for the later ones; opening it with "wb"
  // cuts it to zero length, so a short input keeps no tail of a longer one.
  if (g_input.empty()) {
    char templ[] = "/tmp/orvel_fmu_fuzz_XXXXXX";
    const int fd = mkstemp(templ);
    // Trouble with the scratch file says nothing about the parser, so the input is skipped.
    if (fd < 0) return 0;
    close(fd);
    g_input = templ;
    std::atexit(remove_input);
  }
  FILE* f = std::fopen(g_input.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // parse gets a writable copy, which keeps g_input intact for the next input and for the removal
  // at exit.
  std::string copy = g_input;
  ModelDescription* md = parse(copy.data());
  if (md != nullptr) walk(md);
  // Also reached with null, when parse refused the input.
  freeModelDescription(md);
  return 0;
}
