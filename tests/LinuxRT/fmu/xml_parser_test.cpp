// The model-description parser seen through its flat C interface.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "XmlParserCApi.h"
#include "fmu_test_support.hpp"

namespace {

using orvel_fmu_test::Scratch;

// The numbers themselves are part of the interface, so they are pinned at compile time: an
// enumerator that moves stops the build here instead of making a test read the wrong attribute.
// The checks take the first and some later values, so an insertion in the middle of a list shows
// up in the ones after it.
static_assert(elm_BAD_DEFINED == -1 && elm_fmiModelDescription == 0 && elm_CoSimulation == 2 &&
              elm_ScalarVariable == 23 && elm_Unknown == 30);
static_assert(att_BAD_DEFINED == -1 && att_fmiVersion == 0 && att_guid == 2 && att_name == 12 &&
              att_tolerance == 34 && att_valueReference == 36 && att_causality == 37 &&
              att_modelIdentifier == 49 && att_canRunAsynchronuously == 60);
static_assert(enu_BAD_DEFINED == -1 && enu_flat == 0 && enu_parameter == 7 && enu_local == 11 &&
              enu_continuous == 13 && enu_calculated == 16);
static_assert(valueMissing == 0 && valueDefined == 1 && valueIllegal == 2);
// Width matters as much as value, because callers of a C interface pass and store these as plain
// 4-byte integers.
static_assert(sizeof(Elm) == 4 && sizeof(Att) == 4 && sizeof(Enu) == 4 && sizeof(fmi2ValueReference) == 4);

// Goes through void*, so any object pointer is taken and nothing checks that it really points to
// something that can be read as an Element. Null stays null.
Element* el(void* p) { return static_cast<Element*>(p); }

// A valid description around the given parts.
std::string description(const std::string& root_attributes, const std::string& before_variables,
                        const std::string& variables =
                            R"(<ScalarVariable name="x" valueReference="0"><Real/></ScalarVariable>)",
                        const std::string& structure = "") {
  return "<?xml version=\"1.0\"?>\n<fmiModelDescription " + root_attributes + ">\n" +
         before_variables + "\n<ModelVariables>" + variables + "</ModelVariables>\n<ModelStructure>" +
         structure + "</ModelStructure>\n</fmiModelDescription>\n";
}
// These three attributes are relied on by count in the AttributeArray test, so adding one here
// changes the number expected there.
const std::string kRoot = R"(fmiVersion="2.0" modelName="m" guid="{g}")";
// A description needs a CoSimulation or a ModelExchange element to be accepted; the NoKind case
// leaves out both.
const std::string kCoSim = R"(<CoSimulation modelIdentifier="m"/>)";

// Parses a document from a string by writing it to a scratch file, and keeps both the result and
// whatever the parser printed. Capture starts and ends inside the constructor, so one test can
// hold several of these one after another. Pointers obtained through md() are good only while this
// object lives.
class Parsed {
 public:
  explicit Parsed(const std::string& xml) {
    path_ = scratch_.file("modelDescription.xml");
    orvel_fmu_test::write_file(path_, xml);
    testing::internal::CaptureStdout();
    // parse takes a writable char*, hence data() on a non-const member and not c_str().
    md_ = parse(path_.data());
    // Pushes text still in the stdio buffer out to the captured stream before it is read back.
    std::fflush(stdout);
    out_ = testing::internal::GetCapturedStdout();
  }
  // After a refused document md_ is null, which freeModelDescription ignores.
  ~Parsed() { freeModelDescription(md_); }
  ModelDescription* md() const { return md_; }
  const std::string& out() const { return out_; }

 private:
  Scratch scratch_;
  std::string path_;
  ModelDescription* md_ = nullptr;
  std::string out_;
};

// Copies the flat array into "name=value" strings: entry 2k is a name, entry 2k+1 its value, and n
// counts pairs, not entries. For name="v" valueReference="4" the array holds four pointers and n
// is 2.
std::vector<std::string> attribute_pairs(Element* e) {
  int n = -1;
  const char** a = getAttributesAsArray(e, &n);
  std::vector<std::string> pairs;
  // This check does not end the function, so the loop below tests for null again.
  EXPECT_NE(a, nullptr);
  for (int k = 0; a != nullptr && k < n; ++k) pairs.push_back(std::string(a[2 * k]) + "=" + a[2 * k + 1]);
  // Only the array is the caller's to free; the texts in it belong to the element.
  std::free(a);
  return pairs;
}

// The attributes are written into a ScalarVariable tag as they stand; expected lists the pairs in
// the order the parser must return them.
struct OrderCase {
  const char* name;
  const char* attributes;
  std::vector<std::string> expected;
};
// GoogleTest finds this overload by argument type and prints the case name on failure, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
class AttributeOrder : public testing::TestWithParam<OrderCase> {};

// The order comes from the numbers of the Att enumerators, whatever order the document uses.
TEST_P(AttributeOrder, FollowsAttValuesNotTheDocument) {
  const auto& c = GetParam();
  Parsed p(description(kRoot, kCoSim,
                       std::string("<ScalarVariable ") + c.attributes + "><Real/></ScalarVariable>"));
  ASSERT_NE(p.md(), nullptr) << p.out();
  EXPECT_EQ(attribute_pairs(el(getScalarVariable(p.md(), 0))), c.expected);
}
// In CausalityFirst the document says causality, name, valueReference, but the numbers are 12 for
// name, 36 for valueReference and 37 for causality, so name comes first and causality last. Names
// without an enumerator are dropped from the array and do not make the document invalid.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeOrder,
    testing::Values(
        OrderCase{"InFileOrder", R"(name="v" valueReference="4" causality="output")",
                  {"name=v", "valueReference=4", "causality=output"}},
        OrderCase{"CausalityFirst", R"(causality="input" name="v" valueReference="1")",
                  {"name=v", "valueReference=1", "causality=input"}},
        OrderCase{"ManyReversed",
                  R"(initial="exact" variability="fixed" causality="parameter" valueReference="2" description="d" name="v")",
                  {"description=d", "name=v", "valueReference=2", "causality=parameter",
                   "variability=fixed", "initial=exact"}},
        OrderCase{"UnknownNamesDropped", R"(xmlns:foo="urn:x" name="v" valueReference="0" foo:bar="1")",
                  {"name=v", "valueReference=0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AttributeArray, TextsBelongToTheElementAndAnElementWithoutAttributesGivesAnEmptyArray) {
  Parsed p(description(kRoot + R"( description="root text")", kCoSim));
  ASSERT_NE(p.md(), nullptr) << p.out();
  int n = -1;
  const char** a = getAttributesAsArray(el(p.md()), &n);
  // Three attributes from kRoot plus the description. It has to be an ASSERT, since the lines
  // below index up to a[7], the value of the fourth pair.
  ASSERT_EQ(n, 4);
  EXPECT_STREQ(a[0], "fmiVersion");
  EXPECT_STREQ(a[6], "description");
  EXPECT_EQ(a[7], getAttributeValue(el(p.md()), att_description));  // not a copy
  std::free(a);

  // Reset so that the 4 left from the first call cannot be mistaken for an answer. With no
  // attributes the count is 0 but the array is still a real allocation, to be freed like any
  // other.
  n = -1;
  const char** none = getAttributesAsArray(el(getModelStructure(p.md())), &n);
  EXPECT_EQ(n, 0);
  EXPECT_NE(none, nullptr);
  std::free(none);
}

TEST(Sections, OptionalOnesAreNullWhenAbsent) {
  Parsed me(description(kRoot, R"(<ModelExchange modelIdentifier="m"/>)"));
  ASSERT_NE(me.md(), nullptr) << me.out();
  EXPECT_EQ(getCoSimulation(me.md()), nullptr);
  EXPECT_NE(getModelExchange(me.md()), nullptr);
  EXPECT_EQ(getDefaultExperiment(me.md()), nullptr);
  EXPECT_EQ(getUnitDefinitionsSize(me.md()), 0);

  Parsed cs(description(kRoot, kCoSim + R"(<DefaultExperiment stopTime="3"/>)"));
  ASSERT_NE(cs.md(), nullptr) << cs.out();
  EXPECT_EQ(getModelExchange(cs.md()), nullptr);
  ASSERT_NE(getCoSimulation(cs.md()), nullptr);
  EXPECT_STREQ(getAttributeValue(el(getCoSimulation(cs.md())), att_modelIdentifier), "m");
  EXPECT_EQ(getElementType(el(getCoSimulation(cs.md()))), elm_CoSimulation);
  ASSERT_NE(getDefaultExperiment(cs.md()), nullptr);
  // Starts as a status the call must not report, so the check proves that the call wrote it. The
  // element is present here and only its tolerance is absent.
  ValueStatus vs = valueDefined;
  getAttributeDouble(getDefaultExperiment(cs.md()), att_tolerance, &vs);
  EXPECT_EQ(vs, valueMissing);
  freeModelDescription(nullptr);  // ignored, like free(NULL)
}

// One attribute text and what each of the four typed getters must make of it. Whenever the status
// is not valueDefined, the value returned is expected to be zero.
struct TypedCase {
  const char* name;
  const char* text;  // null: attribute absent
  ValueStatus int_status;
  int int_value;
  ValueStatus uint_status;
  unsigned uint_value;
  ValueStatus double_status;
  double double_value;
  ValueStatus bool_status;
  int bool_value;
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }
class TypedRead : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedRead, ConvertsOrReportsMissingOrIllegal) {
  const auto& c = GetParam();
  // Null and "" are different cases: null leaves the attribute out and reads as missing, while ""
  // writes tolerance="" and reads as illegal.
  const std::string attr = c.text ? std::string(" tolerance=\"") + c.text + "\"" : "";
  Parsed p(description(kRoot, kCoSim + "<DefaultExperiment" + attr + "/>"));
  ASSERT_NE(p.md(), nullptr) << p.out();
  Element* e = getDefaultExperiment(p.md());
  // Shared by all four reads, so each getter must set it even when the conversion fails; otherwise
  // the status of the previous read would show through.
  ValueStatus vs = valueDefined;
  EXPECT_EQ(getAttributeInt(e, att_tolerance, &vs), c.int_value);
  EXPECT_EQ(vs, c.int_status) << "int";
  EXPECT_EQ(getAttributeUInt(e, att_tolerance, &vs), c.uint_value);
  EXPECT_EQ(vs, c.uint_status) << "unsigned";
  const double d = getAttributeDouble(e, att_tolerance, &vs);
  // A NaN is unequal to itself, so EXPECT_EQ could not pass for an expected NaN.
  if (std::isnan(c.double_value)) EXPECT_TRUE(std::isnan(d));
  else EXPECT_EQ(d, c.double_value);
  EXPECT_EQ(vs, c.double_status) << "double";
  EXPECT_EQ(getAttributeBool(e, att_tolerance, &vs), c.bool_value);  // exactly 1 or 0
  EXPECT_EQ(vs, c.bool_status) << "bool";
}
// Short names to keep the table narrow. After name and text, each row gives status and value for
// int, unsigned, double and bool, in that order.
constexpr auto M = valueMissing, D = valueDefined, I = valueIllegal;
// The rows sit on the edges of each type. 4294967295 is too big for int, fits unsigned exactly and
// is exact as a double; one more and only the double is left. 1e999 is beyond the largest double
// and is illegal, not infinite, whereas INF is a legal way to write infinity. Hexadecimal is
// refused even for double, though strtod would take it. Blanks around a number are accepted. Bool
// knows only 0, 1, true and false, so 12 is illegal there.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedRead,
    testing::Values(
        TypedCase{"Absent", nullptr, M, 0, M, 0, M, 0.0, M, 0},
        TypedCase{"Twelve", "12", D, 12, D, 12, D, 12.0, I, 0},
        TypedCase{"One", "1", D, 1, D, 1, D, 1.0, D, 1},
        TypedCase{"Zero", "0", D, 0, D, 0, D, 0.0, D, 0},
        TypedCase{"Negative", "-3", D, -3, I, 0, D, -3.0, I, 0},
        TypedCase{"Blanks", " 7 ", D, 7, D, 7, D, 7.0, I, 0},
        TypedCase{"Fraction", "1.5e-3", I, 0, I, 0, D, 1.5e-3, I, 0},
        TypedCase{"True", "true", I, 0, I, 0, I, 0.0, D, 1},
        TypedCase{"False", "false", I, 0, I, 0, I, 0.0, D, 0},
        TypedCase{"Word", "abc", I, 0, I, 0, I, 0.0, I, 0},
        TypedCase{"Empty", "", I, 0, I, 0, I, 0.0, I, 0},
        TypedCase{"TrailingJunk", "5x", I, 0, I, 0, I, 0.0, I, 0},
        TypedCase{"Hex", "0x10", I, 0, I, 0, I, 0.0, I, 0},
        TypedCase{"UIntMax", "4294967295", I, 0, D, UINT_MAX, D, 4294967295.0, I, 0},
        TypedCase{"BeyondUInt", "4294967296", I, 0, I, 0, D, 4294967296.0, I, 0},
        TypedCase{"IntMin", "-2147483648", D, INT_MIN, I, 0, D, -2147483648.0, I, 0},
        TypedCase{"Infinity", "INF", I, 0, I, 0, D, HUGE_VAL, I, 0},
        TypedCase{"Overflow", "1e999", I, 0, I, 0, I, 0.0, I, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds the finished document, built along with the table; BoundCase below holds a function
// instead.
struct InvalidCase {
  const char* name;
  std::string xml;
};
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }
class InvalidDescription : public testing::TestWithParam<InvalidCase> {};

// Only the presence of a message is checked here, not its wording; Bounds compares the texts.
TEST_P(InvalidDescription, IsRefusedWithAMessage) {
  Parsed p(GetParam().xml);
  EXPECT_EQ(p.md(), nullptr);
  EXPECT_NE(p.out(), "");
}
// Free-form vendor content nested `depth` elements deep.
std::string vendor_nest(int depth) {
  std::string s = R"(<VendorAnnotations><Tool name="t">)";
  // The root, VendorAnnotations and Tool are already open, so a depth of 40 means 43 open elements
  // and a depth of 100 means 103. The first must be accepted and the second refused.
  for (int k = 0; k < depth; ++k) s += "<a>";
  for (int k = 0; k < depth; ++k) s += "</a>";
  return s + "</Tool></VendorAnnotations>";
}
// Same text as the default variable of description(), spelled out because a structure argument can
// only follow an explicit variables argument.
const std::string kVar0 = R"(<ScalarVariable name="x" valueReference="0"><Real/></ScalarVariable>)";
// Truncated keeps 80 characters, which ends inside the root tag just after the opening quote of
// guid. In the index cases the model has a single variable and indices count from 1, so both 0 and
// 2 are outside. In DependencyOutOfRange the 1 is good and only the 9 is wrong;
// DependencyKindsMismatch gives two kinds for one dependency.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidDescription,
    testing::Values(
        InvalidCase{"Empty", ""},
        InvalidCase{"NotXml", "this is not xml"},
        InvalidCase{"Truncated", description(kRoot, kCoSim).substr(0, 80)},
        InvalidCase{"WrongRoot", "<fmuDescription fmiVersion=\"2.0\"/>"},
        InvalidCase{"Version1", description(R"(fmiVersion="1.0" modelName="m" guid="g")", kCoSim)},
        InvalidCase{"NoGuid", description(R"(fmiVersion="2.0" modelName="m")", kCoSim)},
        InvalidCase{"NoKind", description(kRoot, "")},
        InvalidCase{"TwoCoSimulations", description(kRoot, kCoSim + kCoSim)},
        InvalidCase{"NoModelIdentifier", description(kRoot, "<CoSimulation/>")},
        InvalidCase{"NoVariables",
                    "<fmiModelDescription " + kRoot + ">" + kCoSim +
                        "<ModelStructure/></fmiModelDescription>"},
        InvalidCase{"NoStructure", "<fmiModelDescription " + kRoot + ">" + kCoSim +
                                       "<ModelVariables/></fmiModelDescription>"},
        InvalidCase{"NoValueReference",
                    description(kRoot, kCoSim, R"(<ScalarVariable name="x"><Real/></ScalarVariable>)")},
        InvalidCase{"NegativeValueReference",
                    description(kRoot, kCoSim,
                                R"(<ScalarVariable name="x" valueReference="-1"><Real/></ScalarVariable>)")},
        InvalidCase{"BadCausality",
                    description(kRoot, kCoSim,
                                R"(<ScalarVariable name="x" valueReference="0" causality="sideways"><Real/></ScalarVariable>)")},
        InvalidCase{"NoType",
                    description(kRoot, kCoSim, R"(<ScalarVariable name="x" valueReference="0"/>)")},
        InvalidCase{"TwoTypes",
                    description(kRoot, kCoSim,
                                R"(<ScalarVariable name="x" valueReference="0"><Real/><Integer/></ScalarVariable>)")},
        InvalidCase{"SameNameTwice", description(kRoot, kCoSim, kVar0 + kVar0)},
        InvalidCase{"UnknownElement", description(kRoot, kCoSim + "<Gizmo/>")},
        InvalidCase{"IndexOutOfRange",
                    description(kRoot, kCoSim, kVar0, R"(<Outputs><Unknown index="2"/></Outputs>)")},
        InvalidCase{"IndexZero",
                    description(kRoot, kCoSim, kVar0, R"(<Outputs><Unknown index="0"/></Outputs>)")},
        InvalidCase{"DependencyOutOfRange",
                    description(kRoot, kCoSim, kVar0,
                                R"(<Outputs><Unknown index="1" dependencies="1 9"/></Outputs>)")},
        InvalidCase{"DependencyKindsMismatch",
                    description(kRoot, kCoSim, kVar0,
                                R"(<Outputs><Unknown index="1" dependencies="1" dependenciesKind="fixed tunable"/></Outputs>)")},
        InvalidCase{"NestedTooDeep", description(kRoot, kCoSim + vendor_nest(100))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VendorContent, NestedAsDeepAsToolsWriteItIsSteppedOver) {
  Parsed p(description(kRoot, kCoSim + vendor_nest(40)));
  ASSERT_NE(p.md(), nullptr) << p.out();
  // Counts the Tool elements, not what is nested below them.
  EXPECT_EQ(getVendorAnnotationsSize(p.md()), 1);
}

TEST(InvalidDescription, MissingFileIsRefusedWithAMessage) {
  // Captures by hand, because Parsed would create the file that has to be missing here.
  testing::internal::CaptureStdout();
  char path[] = "/nonexistent/modelDescription.xml";
  EXPECT_EQ(parse(path), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");
}

// Elements with `n` attributes each (vendor content, free-form below a tool).
std::string vendor_attributes(int elements, int n) {
  std::string s = R"(<VendorAnnotations><Tool name="t">)";
  for (int e = 0; e < elements; ++e) {
    s += "<a";
    // The names are numbered because XML forbids the same attribute twice in one element; n = 2
    // gives <a a0='0' a1='1'/>.
    for (int k = 0; k < n; ++k) s += " a" + std::to_string(k) + "='" + std::to_string(k) + "'";
    s += "/>";
  }
  return s + "</Tool></VendorAnnotations>";
}

struct BoundCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything; they reach
  // the shared texts as namespace-scope constants.
  std::string (*xml)();  // built when the case runs: some documents are large
  const char* reason;  // empty: accepted
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }
class Bounds : public testing::TestWithParam<BoundCase> {};

// A document type declaration is refused before any entity can expand
// (formerly a 166 kB description grew to 3.8 GB), and the attribute and
// element counts are bounded (formerly 40,000 attributes on one element took
// 14 s): each with its own message, with the line where it starts.
TEST_P(Bounds, RefusesWithTheReasonOrAccepts) {
  const auto& c = GetParam();
  Parsed p(c.xml());
  // An accepted document must also be silent: no warning may be printed.
  if (std::string(c.reason).empty()) {
    EXPECT_NE(p.md(), nullptr) << p.out();
    EXPECT_EQ(p.out(), "");
    return;
  }
  EXPECT_EQ(p.md(), nullptr);
  // The middle of the message varies with the scratch path, so only its fixed start and its end
  // are compared. The colon and line break in the tail make sure the reason is complete and comes
  // last.
  const std::string tail = std::string(": ") + c.reason + "\n";
  // Must stop the test: with output shorter than the tail, the subtraction below would wrap round
  // and substr would throw.
  ASSERT_GE(p.out().size(), tail.size()) << p.out();
  EXPECT_EQ(p.out().rfind("Invalid model description ", 0), 0u) << p.out();
  EXPECT_EQ(p.out().substr(p.out().size() - tail.size()), tail) << p.out();
}
const std::string kLaughs =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE fmiModelDescription [\n <!ENTITY l0 \"lol\">\n"
    " <!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">\n"
    " <!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">\n]>\n"
    "<fmiModelDescription fmiVersion=\"2.0\" modelName=\"&l2;\" guid=\"g\"/>\n";
// Two elements with 256 attributes each pass, which shows that this bound is per element.
// TooManyAttributesInAll stays under it with 251 each, but 8000 x 251 = 2,008,000 exceeds the
// total of 2,000,000.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bounds,
    testing::Values(
        BoundCase{"DocumentTypeWithEntities", [] { return kLaughs; },
                  "line 2: a document type declaration (<!DOCTYPE ...>) is not accepted"},
        BoundCase{"DocumentTypeAlone",
                  [] {
                    return "<!DOCTYPE fmiModelDescription SYSTEM \"file:///etc/passwd\">\n" +
                           description(kRoot, kCoSim);
                  },
                  "line 1: a document type declaration (<!DOCTYPE ...>) is not accepted"},
        BoundCase{"DocumentTypeInACommentIsText",
                  [] {
                    std::string d = description(kRoot, kCoSim);
                    // Inserts after the first line break, because the XML declaration must stay at
                    // the very start. insert returns a reference to d, but the lambda returns a
                    // string by value, so the result outlives d.
                    return d.insert(d.find('\n') + 1, "<!-- <!DOCTYPE x> -->\n");
                  },
                  ""},
        BoundCase{"AttributesUpToTheBound",
                  [] { return description(kRoot, kCoSim + vendor_attributes(2, 256)); }, ""},
        BoundCase{"OneAttributeTooMany",
                  [] { return description(kRoot, kCoSim + vendor_attributes(1, 257)); },
                  "an element with more than 256 attributes"},
        BoundCase{"FortyThousandAttributes",
                  [] { return description(kRoot, kCoSim + vendor_attributes(1, 40000)); },
                  "an element with more than 256 attributes"},
        BoundCase{"EqualSignsInValuesAreNotAttributes",
                  [] {
                    // One attribute whose value holds 1000 equal signs: counting those signs
                    // instead of attributes would exceed 256 and refuse a valid document.
                    return description(kRoot, kCoSim + "<VendorAnnotations><Tool name=\"t\"><a v='" +
                                                  std::string(1000, '=') +
                                                  "'/></Tool></VendorAnnotations>");
                  },
                  ""},
        BoundCase{"TooManyAttributesInAll",
                  [] { return description(kRoot, kCoSim + vendor_attributes(8000, 251)); },
                  "more than 2000000 attributes"},
        BoundCase{"TooManyElements",
                  [] {
                    std::string s = "<VendorAnnotations><Tool name=\"u\">";
                    // A million of these alone would just meet the bound; the elements around them
                    // push the count over it.
                    for (int k = 0; k < 1000000; ++k) s += "<b/>";
                    return description(kRoot, kCoSim + s + "</Tool></VendorAnnotations>");
                  },
                  "more than 1000000 elements"}),
    [](const auto& info) { return std::string(info.param.name); });

// A description that is a directory (an archive can hold one of that name).
TEST(InvalidDescription, ADirectoryIsRefusedSayingSo) {
  Scratch s;
  std::string dir = s.file("modelDescription.xml");
  // Checked before capture starts, since leaving the test after that would keep stdout captured
  // for the tests that follow.
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(parse(dir.data()), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Cannot read model description " + dir + "\n" + dir + ": it is a directory, not a file\n");
}

// Every accessor, on the description of the lag unit (units, types, source
// files, structure) and on vendor content the parser must step over.
TEST(Accessors, WalkTheTreeAndRefuseIndicesOutsideTheLists) {
  std::string lag = orvel_fmu_test::read_file(orvel_fmu_test::units_dir() + "/lag.d/modelDescription.xml");
  // Replacing zero characters is an insertion in front of the text found. Each marker must exist
  // in the lag description: if find fails, replace throws.
  lag.replace(lag.find("<DefaultExperiment"), 0,
              R"(<LogCategories><Category name="logAll" description="all"/></LogCategories>)");
  lag.replace(lag.find("<ModelVariables>"), 0,
              R"(<VendorAnnotations><Tool name="orvel"><deep><deeper a="1">text</deeper></deep></Tool></VendorAnnotations>)");
  // Goes in just before the closing tag, so Mode comes after the existing types and Duration keeps
  // index 0.
  lag.replace(lag.find("</TypeDefinitions>"), 0,
              R"(<SimpleType name="Mode"><Enumeration><Item name="off" value="0"/><Item name="on" value="1"/></Enumeration></SimpleType>)");
  lag.replace(lag.find("<Real start=\"0\"/>"), 0,
              R"(<Annotations><Tool name="plot"><any/></Tool></Annotations>)");
  Parsed p(lag);
  ModelDescription* md = p.md();
  ASSERT_NE(md, nullptr) << p.out();

  // The sizes are asserted before the lists are indexed, as a getter returns null for an index
  // outside its list.
  ASSERT_EQ(getUnitDefinitionsSize(md), 1);
  Unit* s = getUnitDefinition(md, 0);
  EXPECT_STREQ(getAttributeValue(el(s), att_name), "s");
  EXPECT_STREQ(getAttributeValue(getBaseUnit(s), att_s), "1");
  ASSERT_EQ(getDisplayUnitsSize(s), 1);
  EXPECT_STREQ(getAttributeValue(getDisplayUnit(s, 0), att_factor), "1000");

  ASSERT_EQ(getTypeDefinitionsSize(md), 2);
  SimpleType* duration = getTypeDefinition(md, 0);
  EXPECT_EQ(getSimpleType(md, "Duration"), duration);
  EXPECT_EQ(getSimpleType(md, "Nothing"), nullptr);
  EXPECT_EQ(getElementType(getTypeSpecDef(duration)), elm_Real);
  EXPECT_STREQ(getElementTypeName(getTypeSpecDef(duration)), "Real");
  // The cast is unchecked. It holds because the Mode type inserted above is an Enumeration with
  // Item children.
  auto* mode = reinterpret_cast<ListElement*>(getTypeSpecDef(getSimpleType(md, "Mode")));
  ASSERT_EQ(getListSize(mode), 2);
  EXPECT_STREQ(getAttributeValue(getElementFromList(mode, 1), att_name), "on");

  Component* cs = getCoSimulation(md);
  ASSERT_EQ(getFilesSize(cs), 1);
  EXPECT_STREQ(getAttributeValue(getFile(cs, 0), att_name), "model.c");
  ASSERT_EQ(getLogCategoriesSize(md), 1);
  EXPECT_STREQ(getAttributeValue(getLogCategory(md, 0), att_name), "logAll");
  ASSERT_EQ(getVendorAnnotationsSize(md), 1);
  EXPECT_STREQ(getElementTypeName(getVendorAnnotation(md, 0)), "Tool");

  ASSERT_EQ(getScalarVariableSize(md), 3);
  ScalarVariable* x = getScalarVariable(md, 0);
  ScalarVariable* tau = getVariable(md, "tau");
  ASSERT_NE(tau, nullptr);
  // Matches the position of TAU in the enum of the lag unit's model.c, where X is 0 and U is 1.
  EXPECT_EQ(getValueReference(tau), 2u);
  EXPECT_EQ(getCausality(tau), enu_parameter);
  EXPECT_EQ(getVariability(tau), enu_fixed);
  EXPECT_EQ(getCausality(getVariable(md, "u")), enu_input);
  EXPECT_EQ(getVariable(md, "nothing"), nullptr);
  EXPECT_STREQ(getDescriptionForVariable(md, tau), "time constant");  // from its type
  EXPECT_EQ(getDescriptionForVariable(md, x), nullptr);
  EXPECT_EQ(getAnnotationsSize(x), 1);
  EXPECT_STREQ(getAttributeValue(getAnnotation(x, 0), att_name), "plot");
  EXPECT_STREQ(getAttributeValue(getTypeSpec(tau), att_declaredType), "Duration");

  ModelStructure* ms = getModelStructure(md);
  EXPECT_EQ(getOutputs(ms), 1);
  EXPECT_EQ(getDerivativesSize(ms), 0);
  EXPECT_EQ(getDiscreteStates(ms), 0);
  EXPECT_EQ(getInitialUnknowns(ms), 1);
  // The status pointer may be null when the caller does not need it. The value 1 refers to the
  // first variable, as index attributes count from 1 while the getters count from 0.
  EXPECT_EQ(getAttributeInt(getOutput(ms, 0), att_index, nullptr), 1);
  EXPECT_EQ(getElementType(getInitialUnknown(ms, 0)), elm_Unknown);

  // 3 is one past the last variable and outside every shorter list as well. The extreme values
  // would expose a bounds check that does arithmetic on the index first.
  for (int bad : {-1, 3, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(getScalarVariable(md, bad), nullptr);
    EXPECT_EQ(getUnitDefinition(md, bad), nullptr);
    EXPECT_EQ(getTypeDefinition(md, bad), nullptr);
    EXPECT_EQ(getLogCategory(md, bad), nullptr);
    EXPECT_EQ(getVendorAnnotation(md, bad), nullptr);
    EXPECT_EQ(getOutput(ms, bad), nullptr);
    EXPECT_EQ(getDerivative(ms, bad), nullptr);
    EXPECT_EQ(getDiscreteState(ms, bad), nullptr);
    EXPECT_EQ(getInitialUnknown(ms, bad), nullptr);
    EXPECT_EQ(getAnnotation(x, bad), nullptr);
    EXPECT_EQ(getFile(cs, bad), nullptr);
    EXPECT_EQ(getDisplayUnit(s, bad), nullptr);
    EXPECT_EQ(getElementFromList(mode, bad), nullptr);
  }
}

// Absent causality and variability read as local and continuous, not as the BAD_DEFINED value. The
// value reference of 0 is no default; it is written in the document.
TEST(Accessors, DefaultsOfAbsentEnumeratedAttributes) {
  Parsed p(description(kRoot, kCoSim));
  ASSERT_NE(p.md(), nullptr) << p.out();
  ScalarVariable* x = getScalarVariable(p.md(), 0);
  EXPECT_EQ(getCausality(x), enu_local);
  EXPECT_EQ(getVariability(x), enu_continuous);
  EXPECT_EQ(getValueReference(x), 0u);
}

}  // namespace
