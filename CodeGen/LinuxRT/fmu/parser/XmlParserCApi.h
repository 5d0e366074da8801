/* Flat access to a parsed FMI 2.0 model description, for procedural callers
 * that never see the parser classes. Every object is opaque here; each kind
 * is an Element, so any of them may be passed (cast in C) where an Element *
 * is expected. Pointers returned point into the tree and stay valid until
 * freeModelDescription. Valid C and C++. */
#ifndef XmlParserCApi_h
#define XmlParserCApi_h

#include "fmi2TypesPlatform.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Element kinds, by tag name. */
typedef enum {
  elm_BAD_DEFINED = -1,
  elm_fmiModelDescription, elm_ModelExchange, elm_CoSimulation, elm_SourceFiles, elm_File,
  elm_UnitDefinitions, elm_Unit, elm_BaseUnit, elm_DisplayUnit, elm_TypeDefinitions,
  elm_SimpleType, elm_Real, elm_Integer, elm_Boolean, elm_String, elm_Enumeration, elm_Item,
  elm_LogCategories, elm_Category, elm_DefaultExperiment, elm_VendorAnnotations, elm_Tool,
  elm_ModelVariables, elm_ScalarVariable, elm_Annotations, elm_ModelStructure, elm_Outputs,
  elm_Derivatives, elm_DiscreteStates, elm_InitialUnknowns, elm_Unknown
} Elm;
#define SIZEOF_ELM 31

/* Attribute names. Attributes of an element are kept in this order. */
typedef enum {
  att_BAD_DEFINED = -1,
  att_fmiVersion, att_modelName, att_guid, att_description, att_author, att_version,
  att_copyright, att_license, att_generationTool, att_generationDateAndTime,
  att_variableNamingConvention, att_numberOfEventIndicators, att_name, att_kg, att_m, att_s,
  att_A, att_K, att_mol, att_cd, att_rad, att_factor, att_offset, att_quantity, att_unit,
  att_displayUnit, att_relativeQuantity, att_min, att_max, att_nominal, att_unbounded,
  att_value, att_startTime, att_stopTime, att_tolerance, att_stepSize, att_valueReference,
  att_causality, att_variability, att_initial, att_previous,
  att_canHandleMultipleSetPerTimeInstant, att_declaredType, att_start, att_derivative,
  att_reinit, att_index, att_dependencies, att_dependenciesKind, att_modelIdentifier,
  att_needsExecutionTool, att_completedIntegratorStepNotNeeded,
  att_canBeInstantiatedOnlyOncePerProcess, att_canNotUseMemoryManagementFunctions,
  att_canGetAndSetFMUstate, att_canSerializeFMUstate, att_providesDirectionalDerivative,
  att_canHandleVariableCommunicationStepSize, att_canInterpolateInputs,
  att_maxOutputDerivativeOrder, att_canRunAsynchronuously
} Att;
#define SIZEOF_ATT 61

/* Values of the enumerated attributes. */
typedef enum {
  enu_BAD_DEFINED = -1,
  enu_flat, enu_structured, enu_dependent, enu_constant, enu_fixed, enu_tunable, enu_discrete,
  enu_parameter, enu_calculatedParameter, enu_input, enu_output, enu_local, enu_independent,
  enu_continuous, enu_exact, enu_approx, enu_calculated
} Enu;
#define SIZEOF_ENU 17

/* Outcome of a typed attribute read. */
typedef enum {
  valueMissing,  /* attribute absent */
  valueDefined,  /* present and converted */
  valueIllegal   /* present but not convertible to the requested type */
} ValueStatus;

/* Opaque to C. In C++ these are the parser's classes, kept in a namespace of
 * their own so that their names never meet a program's. */
#ifdef __cplusplus
}
namespace orvel::fmi {
class Element;
class ModelDescription;
class ModelStructure;
class ScalarVariable;
class Component;
class SimpleType;
class Unit;
class ListElement;
class XmlParser;
}  // namespace orvel::fmi
extern "C" {
typedef orvel::fmi::Element Element;
typedef orvel::fmi::ModelDescription ModelDescription;
typedef orvel::fmi::ModelStructure ModelStructure;
typedef orvel::fmi::ScalarVariable ScalarVariable;
typedef orvel::fmi::Component Component;
typedef orvel::fmi::SimpleType SimpleType;
typedef orvel::fmi::Unit Unit;
typedef orvel::fmi::ListElement ListElement;
typedef orvel::fmi::XmlParser XmlParser;
#else
typedef struct Element Element;
typedef struct ModelDescription ModelDescription;
typedef struct ModelStructure ModelStructure;
typedef struct ScalarVariable ScalarVariable;
typedef struct Component Component;
typedef struct SimpleType SimpleType;
typedef struct Unit Unit;
typedef struct ListElement ListElement;
typedef struct XmlParser XmlParser;
#endif

/* Life cycle. parse returns null when the file cannot be read or is not a
 * valid FMI 2.0 model description; the caller owns the tree. */
ModelDescription *parse(char *xmlPath);
void freeModelDescription(ModelDescription *md);

/* Indexed accessors return null for an index outside 0..count-1. */
int getUnitDefinitionsSize(ModelDescription *md);
Unit *getUnitDefinition(ModelDescription *md, int index);
int getTypeDefinitionsSize(ModelDescription *md);
SimpleType *getTypeDefinition(ModelDescription *md, int index);
Component *getModelExchange(ModelDescription *md);
Component *getCoSimulation(ModelDescription *md);
int getLogCategoriesSize(ModelDescription *md);
Element *getLogCategory(ModelDescription *md, int index);
Element *getDefaultExperiment(ModelDescription *md);
int getVendorAnnotationsSize(ModelDescription *md);
Element *getVendorAnnotation(ModelDescription *md, int index);
int getScalarVariableSize(ModelDescription *md);
ScalarVariable *getScalarVariable(ModelDescription *md, int index);
ModelStructure *getModelStructure(ModelDescription *md);
SimpleType *getSimpleType(ModelDescription *md, const char *name);
ScalarVariable *getVariable(ModelDescription *md, const char *name);
const char *getDescriptionForVariable(ModelDescription *md, ScalarVariable *sv);

int getOutputs(ModelStructure *ms);
Element *getOutput(ModelStructure *ms, int index);
int getDerivativesSize(ModelStructure *ms);
Element *getDerivative(ModelStructure *ms, int index);
int getDiscreteStates(ModelStructure *ms);
Element *getDiscreteState(ModelStructure *ms, int index);
int getInitialUnknowns(ModelStructure *ms);
Element *getInitialUnknown(ModelStructure *ms, int index);

Element *getTypeSpec(ScalarVariable *sv);
int getAnnotationsSize(ScalarVariable *sv);
Element *getAnnotation(ScalarVariable *sv, int index);
fmi2ValueReference getValueReference(ScalarVariable *sv);
Enu getVariability(ScalarVariable *sv);
Enu getCausality(ScalarVariable *sv);

int getFilesSize(Component *c);
Element *getFile(Component *c, int index);
Element *getTypeSpecDef(SimpleType *st);
Element *getBaseUnit(Unit *u);
int getDisplayUnitsSize(Unit *u);
Element *getDisplayUnit(Unit *u, int index);
int getListSize(ListElement *le);
Element *getElementFromList(ListElement *le, int index);

/* Any element. getAttributesAsArray returns name/text pairs in ascending Att
 * order; the caller frees the array with free(), never the strings. */
Elm getElementType(Element *el);
const char *getElementTypeName(Element *el);
const char **getAttributesAsArray(Element *el, int *n);
const char *getAttributeValue(Element *el, Att att);
int getAttributeInt(Element *el, Att att, ValueStatus *vs);
unsigned int getAttributeUInt(Element *el, Att att, ValueStatus *vs);
double getAttributeDouble(Element *el, Att att, ValueStatus *vs);
int getAttributeBool(Element *el, Att att, ValueStatus *vs);

#ifdef __cplusplus
}
#endif

#endif
