/*
 * Reads a model description file and turns it into a checked element tree, or prints the reason
 * and returns null. The file is loaded whole, scanned as plain text against size and count bounds,
 * then read by libxml2 into a tree of raw nodes. Builder converts those nodes into typed elements,
 * refusing whatever breaks the expected structure, and checks names and indices once everything is
 * in place. Problems found in the content travel as ParseError with a line number up to parse,
 * which prints them. The name tables at the top serve both directions, from text to enumerator and
 * back.
 */
#include "XmlParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "XmlElement.h"

namespace orvel::fmi {

// Ties the last enumerator of each kind to its table size. If a table were declared longer than
// its list of names, the rest would be null pointers, which lookup would hand to strcmp.
static_assert(elm_Unknown == SIZEOF_ELM - 1 && att_canRunAsynchronuously == SIZEOF_ATT - 1 &&
              enu_calculated == SIZEOF_ENU - 1);
// Spot checks on the numbering of the attributes: an enumerator inserted or removed ahead of one
// of these shifts it and stops the build.
static_assert(att_guid == 2 && att_tolerance == 34 && att_modelIdentifier == 49);

// Indexed by Elm, so the order must match the enumeration exactly; entry 0 is the tag of the root
// element.
const char* XmlParser::elmNames[SIZEOF_ELM] = {
    "fmiModelDescription", "ModelExchange", "CoSimulation", "SourceFiles", "File",
    "UnitDefinitions", "Unit", "BaseUnit", "DisplayUnit", "TypeDefinitions", "SimpleType", "Real",
    "Integer", "Boolean", "String", "Enumeration", "Item", "LogCategories", "Category",
    "DefaultExperiment", "VendorAnnotations", "Tool", "ModelVariables", "ScalarVariable",
    "Annotations", "ModelStructure", "Outputs", "Derivatives", "DiscreteStates",
    "InitialUnknowns", "Unknown"};

// Indexed by Att. A name out of step with the enumeration would file attribute texts under the
// wrong key without any error.
const char* XmlParser::attNames[SIZEOF_ATT] = {
    "fmiVersion", "modelName", "guid", "description", "author", "version", "copyright",
    "license", "generationTool", "generationDateAndTime", "variableNamingConvention",
    "numberOfEventIndicators", "name", "kg", "m", "s", "A", "K", "mol", "cd", "rad", "factor",
    "offset", "quantity", "unit", "displayUnit", "relativeQuantity", "min", "max", "nominal",
    "unbounded", "value", "startTime", "stopTime", "tolerance", "stepSize", "valueReference",
    "causality", "variability", "initial", "previous", "canHandleMultipleSetPerTimeInstant",
    "declaredType", "start", "derivative", "reinit", "index", "dependencies",
    "dependenciesKind", "modelIdentifier", "needsExecutionTool",
    "completedIntegratorStepNotNeeded", "canBeInstantiatedOnlyOncePerProcess",
    "canNotUseMemoryManagementFunctions", "canGetAndSetFMUstate", "canSerializeFMUstate",
    "providesDirectionalDerivative", "canHandleVariableCommunicationStepSize",
    "canInterpolateInputs", "maxOutputDerivativeOrder", "canRunAsynchronuously"};

// One table serves all enumerated attributes, so finding a name here does not make it legal for a
// given attribute; Builder::enumerated checks that.
const char* XmlParser::enuNames[SIZEOF_ENU] = {
    "flat", "structured", "dependent", "constant", "fixed", "tunable",
    "discrete", "parameter", "calculatedParameter", "input", "output", "local",
    "independent", "continuous", "exact", "approx", "calculated"};

namespace {

// The position in the table is the enumerator's value: "guid" is found at k = 2 and becomes
// att_guid. The match is exact and case-sensitive, and N comes from the array type, so the loop
// cannot run past the table.
template <class E, int N>
E lookup(const char* const (&names)[N], const char* name, E bad) {
  if (name == nullptr) return bad;
  for (int k = 0; k < N; ++k)
    if (std::strcmp(names[k], name) == 0) return static_cast<E>(k);
  return bad;
}

}  // namespace

XmlParser::Elm XmlParser::elmFromName(const char* name) {
  return lookup(elmNames, name, elm_BAD_DEFINED);
}
XmlParser::Att XmlParser::attFromName(const char* name) {
  return lookup(attNames, name, att_BAD_DEFINED);
}
XmlParser::Enu XmlParser::enuFromName(const char* name) {
  return lookup(enuNames, name, enu_BAD_DEFINED);
}

namespace {

// The document as read, before its meaning is checked.
struct RawNode {
  std::string name;
  // Name and value pairs in document order, including names the element tree will later drop.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::unique_ptr<RawNode>> children;
  // Stays with the node so that a check made long after reading can still name a place in the
  // file.
  int line = 0;
};

struct ParseError : std::runtime_error {
  ParseError(int l, const std::string& what) : std::runtime_error(what), line(l) {}
  int line;
};

// Deeper than any model description nests (vendor annotations included);
// keeps the checks below and the tree's destruction off a deep recursion.
constexpr std::size_t kMaxDepth = 64;

// Being noreturn lets callers end a branch with it and lets checks follow one another without
// else.
[[noreturn]] void fail(const RawNode& n, const std::string& what) { throw ParseError(n.line, what); }

std::unique_ptr<RawNode> read_document(xmlTextReaderPtr reader) {
  std::unique_ptr<RawNode> root;
  // The elements still waiting for their end tag, innermost last. The pointers do not own
  // anything; they stay valid while the child vectors grow because each node sits behind its own
  // unique_ptr.
  std::vector<RawNode*> open;
  int ret;
  while ((ret = xmlTextReaderRead(reader)) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    if (type == XML_READER_TYPE_END_ELEMENT) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (type != XML_READER_TYPE_ELEMENT) continue;  // text, comments, processing instructions
    auto node = std::make_unique<RawNode>();
    // This is the qualified name, prefix included, so a prefixed tag does not match the plain
    // names in the tables.
    const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
    node->name = name != nullptr ? name : "";
    node->line = xmlTextReaderGetParserLineNumber(reader);
    // Must be asked before moving to the attributes, since it concerns the node the reader stands
    // on. An element written as <a/> produces no end event, while <a></a> does.
    const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
    while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
      const auto* an = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
      const auto* av = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
      node->attributes.emplace_back(an != nullptr ? an : "", av != nullptr ? av : "");
    }
    // Puts the reader back from the last attribute onto the element that carries it.
    xmlTextReaderMoveToElement(reader);
    RawNode* raw = node.get();
    if (open.empty()) {
      if (root) fail(*raw, "more than one root element");
      root = std::move(node);
    } else {
      open.back()->children.push_back(std::move(node));
    }
    // Only elements that will send an end event are pushed; pushing an empty one would make its
    // following siblings its children. The depth limit lets 64 elements be open at once and
    // refuses the next non-empty one.
    if (!empty) {
      if (open.size() >= kMaxDepth) fail(*raw, "elements nested too deeply");
      open.push_back(raw);
    }
  }
  // The read call gives 0 at the regular end and a negative value on an error. A tree cut short by
  // an error is dropped here, never passed on half read.
  if (ret != 0 || !root) return nullptr;  // the reader has reported why
  return root;
}

// Turns the raw document into the element tree, checking what the importer
// relies on: the FMI version, the mandatory attributes and sections, and
// references that must point at existing variables.
class Builder {
 public:
  // Builds the whole description from the root node. The attributes are copied first because the
  // checks read them back from the element. Child sections may come in any order, so the checks
  // that span sections wait until the loop is done.
  std::unique_ptr<ModelDescription> model(const RawNode& n) {
    if (n.name != XmlParser::elmNames[elm_fmiModelDescription])
      fail(n, "root element is <" + n.name + ">, not <fmiModelDescription>");
    auto md = std::make_unique<ModelDescription>();
    attributes(*md, n);
    const char* version = md->getAttributeValue(att_fmiVersion);
    // Compared as text, so "2" or "2.00" is refused although the number is the same.
    if (version == nullptr || std::strcmp(version, "2.0") != 0)
      fail(n, "fmiVersion must be \"2.0\"");
    require(*md, n, att_modelName);
    require(*md, n, att_guid);
    enumerated(*md, n, att_variableNamingConvention, {enu_flat, enu_structured});
    optional_uint(*md, n, att_numberOfEventIndicators);

    // These sections are stored as plain lists, which cannot show whether the section occurred.
    // The flags catch a second occurrence and also tell an empty <ModelVariables>, which is
    // accepted, from a missing one, which is not.
    bool units = false, types = false, categories = false, vendors = false;
    bool variables = false;
    for (const auto& c : n.children) {
      // A tag that is not in the table gives elm_BAD_DEFINED and ends in the default branch, as
      // does a known tag in the wrong place.
      switch (kind(*c)) {
        case elm_ModelExchange: once(md->modelExchange, *c, component(*c, elm_ModelExchange)); break;
        case elm_CoSimulation: once(md->coSimulation, *c, component(*c, elm_CoSimulation)); break;
        case elm_UnitDefinitions:
          section(units, *c);
          for (const auto& u : c->children) md->unitDefinitions.push_back(unit(expect(*u, elm_Unit)));
          break;
        case elm_TypeDefinitions:
          section(types, *c);
          for (const auto& t : c->children)
            md->typeDefinitions.push_back(simple_type(expect(*t, elm_SimpleType)));
          break;
        case elm_LogCategories:
          section(categories, *c);
          for (const auto& k : c->children)
            md->logCategories.push_back(named_leaf(expect(*k, elm_Category), elm_Category));
          break;
        case elm_DefaultExperiment: once(md->defaultExperiment, *c, leaf(*c, elm_DefaultExperiment)); break;
        case elm_VendorAnnotations:
          section(vendors, *c);
          for (const auto& t : c->children) md->vendorAnnotations.push_back(tool(expect(*t, elm_Tool)));
          break;
        case elm_ModelVariables:
          section(variables, *c);
          for (const auto& v : c->children)
            md->modelVariables.push_back(variable(expect(*v, elm_ScalarVariable)));
          break;
        case elm_ModelStructure: once(md->modelStructure, *c, structure(*c)); break;
        default: unexpected(*c, n);
      }
    }
    if (!md->modelExchange && !md->coSimulation)
      fail(n, "neither <ModelExchange> nor <CoSimulation> is given");
    if (!variables) fail(n, "<ModelVariables> is missing");
    if (!md->modelStructure) fail(n, "<ModelStructure> is missing");
    // Both checks need the complete variable list: the first compares all names, the second needs
    // the final count as the upper bound for indices.
    check_names(*md);
    check_indices(*md->modelStructure, md->modelVariables.size());
    return md;
  }

 private:
  // Keyed by element address, which stays fixed because the elements live behind unique_ptr. The
  // raw tree must outlive the builder; parse keeps it alive for the whole call.
  std::map<const Element*, const RawNode*> origin_;  // for the line of a late error

  static XmlParser::Elm kind(const RawNode& n) { return XmlParser::elmFromName(n.name.c_str()); }

  [[noreturn]] static void unexpected(const RawNode& c, const RawNode& parent) {
    fail(c, "unexpected element <" + c.name + "> in <" + parent.name + ">");
  }

  // Hands its argument back when the kind fits, so that the check can be written inside the call
  // that builds the element.
  static const RawNode& expect(const RawNode& n, XmlParser::Elm k) {
    if (kind(n) != k)
      fail(n, "unexpected element <" + n.name + ">, expected <" + XmlParser::elmNames[k] + ">");
    return n;
  }

  // For children that have a slot of their own, where a filled slot shows the repetition. The
  // value is built before the call, so an error inside a second element is reported ahead of its
  // being a duplicate.
  template <class T, class U>
  static void once(std::unique_ptr<T>& slot, const RawNode& n, std::unique_ptr<U> value) {
    if (slot) fail(n, "<" + n.name + "> given twice");
    slot = std::move(value);
  }

  // The counterpart of once for sections that only fill a list, where a flag has to do the
  // remembering.
  static void section(bool& seen, const RawNode& n) {
    if (seen) fail(n, "<" + n.name + "> given twice");
    seen = true;
  }

  void attributes(Element& e, const RawNode& n) {
    // Names outside the model-description vocabulary (namespace
    // declarations, schema locations) carry nothing the importer reads.
    for (const auto& [name, value] : n.attributes) {
      const auto att = XmlParser::attFromName(name.c_str());
      if (att != att_BAD_DEFINED) e.attributes[att] = value;
    }
    // Every element must pass through here, since the late checks fetch its raw node with at(),
    // which throws for an unknown key.
    origin_[&e] = &n;
  }

  static void require(const Element& e, const RawNode& n, XmlParser::Att att) {
    if (e.getAttributeValue(att) == nullptr)
      fail(n, "<" + n.name + "> lacks the attribute " + XmlParser::attNames[att]);
  }

  static void optional_uint(const Element& e, const RawNode& n, XmlParser::Att att) {
    XmlParser::ValueStatus vs;
    e.getAttributeUInt(att, &vs);
    // An absent attribute leaves valueMissing and passes; only a text that is present and does not
    // convert is refused.
    if (vs == valueIllegal)
      fail(n, std::string("attribute ") + XmlParser::attNames[att] + " of <" + n.name +
                  "> is not an unsigned integer");
  }

  static void enumerated(const Element& e, const RawNode& n, XmlParser::Att att,
                         std::initializer_list<XmlParser::Enu> allowed) {
    // Absence is fine, as the getters supply defaults. An unknown text becomes enu_BAD_DEFINED,
    // which is in no allowed list, and so fails along with known names that belong elsewhere, such
    // as variability="input".
    const char* text = e.getAttributeValue(att);
    if (text == nullptr) return;
    const auto v = XmlParser::enuFromName(text);
    for (auto a : allowed)
      if (a == v) return;
    fail(n, std::string("attribute ") + XmlParser::attNames[att] + " of <" + n.name +
                "> has the illegal value \"" + text + "\"");
  }

  // For elements that may carry attributes but no children; the first child is named in the error.
  // T must be constructible from an element kind.
  template <class T = Element>
  std::unique_ptr<T> leaf(const RawNode& n, XmlParser::Elm k) {
    if (!n.children.empty()) unexpected(*n.children.front(), n);
    auto e = std::make_unique<T>(k);
    attributes(*e, n);
    return e;
  }

  std::unique_ptr<Element> named_leaf(const RawNode& n, XmlParser::Elm k) {
    auto e = leaf(n, k);
    require(*e, n, att_name);
    return e;
  }

  // Vendor content is free-form below the tool element.
  std::unique_ptr<Element> tool(const RawNode& n) {
    // The children of n are neither checked nor stored, so nothing below the tool element can be
    // reached through the tree.
    auto e = std::make_unique<Element>(elm_Tool);
    attributes(*e, n);
    require(*e, n, att_name);
    return e;
  }

  // Shared by <ModelExchange> and <CoSimulation>, which differ only in the kind k. The File
  // entries are lifted out of <SourceFiles> into the component, and the wrapper itself leaves no
  // element.
  std::unique_ptr<Component> component(const RawNode& n, XmlParser::Elm k) {
    auto c = std::make_unique<Component>(k);
    attributes(*c, n);
    require(*c, n, att_modelIdentifier);
    bool files = false;
    for (const auto& s : n.children) {
      if (kind(*s) != elm_SourceFiles) unexpected(*s, n);
      section(files, *s);
      for (const auto& f : s->children) c->files.push_back(named_leaf(expect(*f, elm_File), elm_File));
    }
    return c;
  }

  std::unique_ptr<Unit> unit(const RawNode& n) {
    auto u = std::make_unique<Unit>();
    attributes(*u, n);
    require(*u, n, att_name);
    for (const auto& c : n.children) {
      // At most one base unit is allowed, but any number of display units, kept in document order.
      if (kind(*c) == elm_BaseUnit) once(u->baseUnit, *c, leaf(*c, elm_BaseUnit));
      else if (kind(*c) == elm_DisplayUnit) u->displayUnits.push_back(named_leaf(*c, elm_DisplayUnit));
      else unexpected(*c, n);
    }
    return u;
  }

  // Relies on the five type kinds, Real to Enumeration, standing next to each other in Elm; a kind
  // inserted between them would count as a type.
  static bool is_type_spec(XmlParser::Elm k) { return k >= elm_Real && k <= elm_Enumeration; }

  // Items belong to the definition of a type, not to its use: simple_type passes true and needs at
  // least one item, variable passes false and refuses any.
  std::unique_ptr<Element> type_spec(const RawNode& n, bool with_items) {
    const auto k = kind(n);
    if (k != elm_Enumeration) return leaf(n, k);
    // An enumeration is a ListElement in both cases, so for a variable the list is simply empty.
    auto list = std::make_unique<ListElement>(elm_Enumeration);
    attributes(*list, n);
    for (const auto& i : n.children) {
      if (!with_items) unexpected(*i, n);
      auto item = named_leaf(expect(*i, elm_Item), elm_Item);
      XmlParser::ValueStatus vs;
      item->getAttributeInt(att_value, &vs);
      // Testing for valueDefined refuses a missing value as well as an illegal one.
      if (vs != valueDefined) fail(*i, "<Item> needs an integer value");
      list->list.push_back(std::move(item));
    }
    if (with_items && list->list.empty()) fail(n, "<Enumeration> type without items");
    return list;
  }

  std::unique_ptr<SimpleType> simple_type(const RawNode& n) {
    auto t = std::make_unique<SimpleType>();
    attributes(*t, n);
    require(*t, n, att_name);
    for (const auto& c : n.children) {
      // Checking the kind first means type_spec only ever sees one of the five type kinds. A
      // second type element is then refused by once.
      if (!is_type_spec(kind(*c))) unexpected(*c, n);
      once(t->typeSpec, *c, type_spec(*c, true));
    }
    if (!t->typeSpec) fail(n, "<SimpleType> without a type");
    return t;
  }

  std::unique_ptr<ScalarVariable> variable(const RawNode& n) {
    auto v = std::make_unique<ScalarVariable>();
    attributes(*v, n);
    require(*v, n, att_name);
    XmlParser::ValueStatus vs;
    v->getAttributeUInt(att_valueReference, &vs);
    // Later reads of the reference ignore the status, so this test is what makes their result
    // meaningful. Both a missing attribute and one such as "-3" are refused.
    if (vs != valueDefined) fail(n, "<ScalarVariable> needs an unsigned integer valueReference");
    enumerated(*v, n, att_causality,
               {enu_parameter, enu_calculatedParameter, enu_input, enu_output, enu_local,
                enu_independent});
    enumerated(*v, n, att_variability,
               {enu_constant, enu_fixed, enu_tunable, enu_discrete, enu_continuous});
    enumerated(*v, n, att_initial, {enu_exact, enu_approx, enu_calculated});
    bool annotations = false;
    for (const auto& c : n.children) {
      const auto k = kind(*c);
      if (is_type_spec(k)) {
        once(v->typeSpec, *c, type_spec(*c, false));
      } else if (k == elm_Annotations) {
        section(annotations, *c);
        for (const auto& t : c->children) v->annotations.push_back(tool(expect(*t, elm_Tool)));
      } else {
        unexpected(*c, n);
      }
    }
    if (!v->typeSpec) fail(n, "<ScalarVariable> without a type");
    return v;
  }

  std::unique_ptr<ModelStructure> structure(const RawNode& n) {
    auto s = std::make_unique<ModelStructure>();
    attributes(*s, n);
    // One flag for each of the four lists, as an empty section would leave no trace in its list.
    bool seen[4] = {};
    for (const auto& c : n.children) {
      ElementList<Element>* target = nullptr;
      switch (kind(*c)) {
        case elm_Outputs: target = &s->outputs; section(seen[0], *c); break;
        case elm_Derivatives: target = &s->derivatives; section(seen[1], *c); break;
        case elm_DiscreteStates: target = &s->discreteStates; section(seen[2], *c); break;
        case elm_InitialUnknowns: target = &s->initialUnknowns; section(seen[3], *c); break;
        default: unexpected(*c, n);
      }
      // target is set by now, since the default branch throws. All four sections hold the same
      // <Unknown> elements, and their contents are checked later in check_indices.
      for (const auto& u : c->children) target->push_back(leaf(expect(*u, elm_Unknown), elm_Unknown));
    }
    return s;
  }

  // insert reports in second whether the name was new. Names are compared exactly, and every
  // variable has one because variable requires it.
  void check_names(const ModelDescription& md) {
    std::set<std::string> names;
    for (const auto& v : md.modelVariables)
      if (!names.insert(v->getAttributeValue(att_name)).second)
        fail(*origin_.at(v.get()), std::string("variable name \"") +
                                       v->getAttributeValue(att_name) + "\" used twice");
  }

  // Indices count model variables from 1.
  void check_indices(const ModelStructure& s, std::size_t variables) {
    // All four lists follow the same rules. With three model variables, index 1 to 3 is legal,
    // while 0 and 4 are refused.
    for (const auto* list : {&s.outputs, &s.derivatives, &s.discreteStates, &s.initialUnknowns}) {
      for (const auto& u : *list) {
        const RawNode& raw = *origin_.at(u.get());
        XmlParser::ValueStatus vs;
        const unsigned index = u->getAttributeUInt(att_index, &vs);
        if (vs != valueDefined || index < 1 || index > variables)
          fail(raw, "<Unknown> index does not name a model variable");
        std::size_t deps = 0;
        if (const char* d = u->getAttributeValue(att_dependencies)) {
          // Splits at any white space, so "1  3" gives two words and an empty attribute gives
          // none.
          std::istringstream words(d);
          for (std::string w; words >> w; ++deps) {
            char* end = nullptr;
            const unsigned long k = std::strtoul(w.c_str(), &end, 10);
            // strtoul accepts a minus sign and wraps the value round, which could land in the
            // legal range, hence the test of the first character. A number too large for it comes
            // back as ULONG_MAX and fails the upper bound.
            if (*end != '\0' || w[0] == '-' || k < 1 || k > variables)
              fail(raw, "dependencies of <Unknown> name no model variable: " + w);
          }
        }
        if (const char* d = u->getAttributeValue(att_dependenciesKind)) {
          std::istringstream words(d);
          std::size_t kinds = 0;
          for (std::string w; words >> w; ++kinds) {
            const auto e = XmlParser::enuFromName(w.c_str());
            if (e != enu_dependent && e != enu_constant && e != enu_fixed && e != enu_tunable &&
                e != enu_discrete)
              fail(raw, "illegal dependenciesKind " + w);
          }
          // The two lists are matched by position, so dependencies="1 3" needs exactly two kinds.
          // A dependenciesKind without dependencies passes only if it holds no words.
          if (kinds != deps) fail(raw, "dependenciesKind and dependencies differ in length");
        }
      }
    }
  }
};

// What a description may hold. libxml2 checks the attributes of one element
// for duplicates pair by pair, so the time for one element grows with the
// square of its attribute count; the bounds keep the worst document that
// passes to about a second (2,000,000 attributes, 256 on each element) and
// its tree to a bounded size, far above what a real unit describes (a few
// attributes per element, one element per variable and a few more).
constexpr std::size_t kMaxElements = 1000000;
// Bounds the quadratic cost within one element, while the total below bounds the sum; at 256
// attributes each, about 7,800 elements use up the total.
constexpr std::size_t kMaxAttributesPerElement = 256;
constexpr std::size_t kMaxAttributes = 2000000;
// This is 67,108,864 bytes, well inside int, which the cast of the text size in parse depends on.
constexpr std::size_t kMaxDescriptionBytes = 64u * 1024u * 1024u;

// Counts from the start of the text, which costs a full pass, but it is only called when an error
// is about to be thrown.
int line_at(const std::string& text, std::size_t at) {
  int line = 1;
  for (std::size_t k = 0; k < at && k < text.size(); ++k)
    if (text[k] == '\n') ++line;
  return line;
}

// A pass over the text before libxml2 sees it: a document type declaration
// (whose entities can expand a small file into gigabytes) is refused, and
// so is a document beyond the bounds above. Malformed text is left for the
// reader to report.
void prescan(const std::string& text) {
  const std::size_t n = text.size();
  auto at = [&](std::size_t i, const char* s) { return text.compare(i, std::strlen(s), s) == 0; };
  // Returns the position after the terminator, or the end of the text if there is none, which ends
  // the scan and leaves the unclosed construct to the reader.
  auto skip_past = [&](std::size_t i, const char* s) {
    const std::size_t k = text.find(s, i);
    return k == std::string::npos ? n : k + std::strlen(s);
  };
  std::size_t elements = 0, attributes = 0;
  std::size_t i = 0;
  while (i < n) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    // The order of the tests matters: comments and CDATA sections also begin with "<!" and must be
    // skipped before the general test refuses what is left. Skipping them whole also keeps a "<"
    // inside them from counting as an element.
    if (at(i, "<!--")) i = skip_past(i + 4, "-->");
    else if (at(i, "<![CDATA[")) i = skip_past(i + 9, "]]>");
    else if (at(i, "<?")) i = skip_past(i + 2, "?>");
    else if (at(i, "<!"))
      throw ParseError(line_at(text, i), "a document type declaration (<!DOCTYPE ...>) is not accepted");
    else if (at(i, "</")) i += 2;
    else {
      const std::size_t start = i;
      if (++elements > kMaxElements)
        throw ParseError(line_at(text, start),
                         "more than " + std::to_string(kMaxElements) + " elements");
      std::size_t count = 0;
      char quote = 0;
      // Counts equals signs outside quotes as attributes, so a="x=1" b='>' gives 2, and the quoted
      // ">" does not end the tag. The loop stops on the closing character without consuming it, so
      // a "<" found there starts the next construct.
      for (++i; i < n; ++i) {
        const char c = text[i];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=') {
          ++count;
        } else if (c == '>' || c == '<') {
          break;
        }
      }
      if (count > kMaxAttributesPerElement)
        throw ParseError(line_at(text, start), "an element with more than " +
                                                   std::to_string(kMaxAttributesPerElement) +
                                                   " attributes");
      // The limit for one element is tested before this sum, so each step adds at most 256 and the
      // total cannot overflow.
      attributes += count;
      if (attributes > kMaxAttributes)
        throw ParseError(line_at(text, start),
                         "more than " + std::to_string(kMaxAttributes) + " attributes");
    }
  }
}

// The whole file, or false with the reason (a directory, a missing file,
// a read error, a file beyond the size bound).
bool read_text(const char* path, std::string& text, std::string& reason) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // Asked of the open descriptor, not the path, so the answer describes the very file that is read
  // below.
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (!ok) reason = std::strerror(errno);
  else if (S_ISDIR(st.st_mode)) ok = false, reason = "it is a directory, not a file";
  else if (!S_ISREG(st.st_mode)) ok = false, reason = "it is not a regular file";
  else if (static_cast<std::uint64_t>(st.st_size) > kMaxDescriptionBytes)
    ok = false, reason = "larger than " + std::to_string(kMaxDescriptionBytes) + " bytes";
  char buf[65536];
  while (ok) {
    const ssize_t got = read(fd, buf, sizeof buf);
    // A read interrupted by a signal has transferred nothing and is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false, reason = std::strerror(errno);
    if (got <= 0) break;
    text.append(buf, static_cast<std::size_t>(got));
    // Tested again while reading, because the file may grow after fstat. The text can exceed the
    // bound by at most one buffer before the loop stops, and the caller discards it on false.
    if (text.size() > kMaxDescriptionBytes)
      ok = false, reason = "larger than " + std::to_string(kMaxDescriptionBytes) + " bytes";
  }
  close(fd);
  return ok;
}

// Called by libxml2 for each message; arg is the string handed over in parse. Only the first real
// error is kept, since later ones are often mere consequences, and warnings are passed over.
void report_reader_error(void* arg, xmlErrorPtr error) {
  auto* first = static_cast<std::string*>(arg);
  if (error == nullptr || !first->empty() || error->level < XML_ERR_ERROR) return;
  std::ostringstream s;
  s << "line " << error->line << ": " << (error->message != nullptr ? error->message : "malformed");
  *first = s.str();
  while (!first->empty() && first->back() == '\n') first->pop_back();
}

}  // namespace

// std::string cannot be built from a null pointer, so a null path is replaced here.
XmlParser::XmlParser(char* xmlPath) : xmlPath_(xmlPath != nullptr ? xmlPath : "") {}

XmlParser::~XmlParser() {
  if (xmlReader_ != nullptr) xmlFreeTextReader(xmlReader_);
}

// Every failure prints one message to standard output and returns null. On success the caller owns
// the tree, which refers neither to the text nor to the reader.
ModelDescription* XmlParser::parse() {
  const char* path = xmlPath_.c_str();
  std::string text, reason;
  try {
    if (!read_text(path, text, reason)) {
      std::printf("Cannot read model description %s\n%s: %s\n", path, path, reason.c_str());
      return nullptr;
    }
    // Has to run before the reader is created, as the bounds are there to limit the work libxml2
    // is given.
    prescan(text);
  } catch (const ParseError& e) {
    std::printf("Invalid model description %s: line %d: %s\n", path, e.line, e.what());
    return nullptr;
  } catch (const std::bad_alloc&) {
    std::printf("Out of memory\n");
    return nullptr;
  }
  // No network, no external entities, no DTD: the file alone is read.
  xmlReader_ = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), path, nullptr,
                                  XML_PARSE_NONET);
  if (xmlReader_ == nullptr) {
    std::printf("Cannot read model description %s\n", path);
    return nullptr;
  }
  std::string reader_error;
  // Installed before the first read so that the first error is caught. reader_error must stay
  // alive as long as the reader may report into it.
  xmlTextReaderSetStructuredErrorHandler(xmlReader_, report_reader_error, &reader_error);
  ModelDescription* result = nullptr;
  try {
    auto raw = read_document(xmlReader_);
    if (!raw) {
      std::printf("Invalid model description %s: %s\n", path,
                  reader_error.empty() ? "not a well-formed XML document" : reader_error.c_str());
    } else {
      // release gives up ownership only after model has passed every check; if it throws, the
      // half-built tree is freed on the way out.
      result = Builder().model(*raw).release();
    }
  } catch (const ParseError& e) {
    std::printf("Invalid model description %s: line %d: %s\n", path, e.line, e.what());
  } catch (const std::bad_alloc&) {
    std::printf("Out of memory\n");
  }
  // The reader reads from `text`, which ends here.
  xmlFreeTextReader(xmlReader_);
  // Cleared so that the destructor does not free the reader a second time.
  xmlReader_ = nullptr;
  return result;
}

}  // namespace orvel::fmi
