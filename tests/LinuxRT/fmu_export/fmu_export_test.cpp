// A model exported as an FMI 2.0 co-simulation unit: its description, its
// behaviour stepped by the project's own FMUinterface block against the same
// module run directly, and its answers to calls it must refuse.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "XmlParserCApi.h"
#include "block_under_test.hpp"
#include "blocks.h"
#include "fake_services.hpp"
#include "fmi2Functions.h"
#include "model_table.h"
#include "temp_working_dir.hpp"
#include "unit_importer.hpp"

extern "C" {
void pi_controller_init(void);
void pi_controller_isr(double t);
void pi_controller_end(void);
extern const orvel_model_table pi_controller_table;
}

namespace {

// Value references of the example's fmu: section, in file order.
constexpr fmi2ValueReference kRef = 1, kMeas = 2, kU = 3, kKp = 4, kKi = 5;

TEST(FmuExportDescription, VariablesAreConsistentAsTheStandardRequires) {
  std::string path = FMU_DESCRIPTION;
  ModelDescription* md = parse(path.data());
  ASSERT_NE(md, nullptr);
  ASSERT_NE(getCoSimulation(md), nullptr);
  EXPECT_STREQ(getAttributeValue(reinterpret_cast<Element*>(getCoSimulation(md)),
                                 att_canBeInstantiatedOnlyOncePerProcess),
               "true");
  EXPECT_EQ(getAttributeDouble(getDefaultExperiment(md), att_stepSize, nullptr), 0.001);

  struct Expected {
    const char* name;
    fmi2ValueReference vr;
    Enu causality, variability;
    const char* initial;  // null: none given
    const char* start;    // null: none given
  };
  const std::vector<Expected> expected = {
      {"ref", kRef, enu_input, enu_discrete, nullptr, "0.0"},
      {"meas", kMeas, enu_input, enu_discrete, nullptr, "0.0"},
      {"u", kU, enu_output, enu_discrete, "calculated", nullptr},
      {"pi.Kp", kKp, enu_parameter, enu_fixed, "exact", "2.0"},
      {"pi.Ki", kKi, enu_parameter, enu_fixed, "exact", "0.05"}};
  ASSERT_EQ(getScalarVariableSize(md), static_cast<int>(expected.size()));
  std::set<fmi2ValueReference> refs;
  std::set<std::string> units;
  for (int i = 0; i < getUnitDefinitionsSize(md); ++i)
    units.insert(getAttributeValue(reinterpret_cast<Element*>(getUnitDefinition(md, i)), att_name));
  for (int i = 0; i < getScalarVariableSize(md); ++i) {
    ScalarVariable* sv = getScalarVariable(md, i);
    Element* el = reinterpret_cast<Element*>(sv);
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(getAttributeValue(el, att_name), e.name);
    EXPECT_EQ(getValueReference(sv), e.vr);
    EXPECT_TRUE(refs.insert(getValueReference(sv)).second) << "value reference used twice";
    EXPECT_EQ(getCausality(sv), e.causality);
    EXPECT_EQ(getVariability(sv), e.variability);
    const char* initial = getAttributeValue(el, att_initial);
    if (e.initial == nullptr) EXPECT_EQ(initial, nullptr);
    else EXPECT_STREQ(initial, e.initial);
    Element* type = getTypeSpec(sv);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(getElementType(type), elm_Real);
    const char* start = getAttributeValue(type, att_start);
    // The standard: inputs and exact parameters carry a start value, a
    // calculated output none.
    if (e.start == nullptr) EXPECT_EQ(start, nullptr);
    else EXPECT_STREQ(start, e.start);
    if (const char* unit = getAttributeValue(type, att_unit)) {
      EXPECT_EQ(units.count(unit), 1u) << unit;
    }
  }
  // Every output is listed, by its 1-based index, in Outputs and InitialUnknowns.
  ModelStructure* ms = getModelStructure(md);
  ASSERT_EQ(getOutputs(ms), 1);
  EXPECT_EQ(getAttributeInt(getOutput(ms, 0), att_index, nullptr), 3);
  ASSERT_EQ(getInitialUnknowns(ms), 1);
  EXPECT_EQ(getAttributeInt(getInitialUnknown(ms, 0), att_index, nullptr), 3);
  freeModelDescription(md);
}

// The example's inputs of period k: a set-point that steps and a measurement
// that follows a sine, so the controller's limits and integral both act.
double reference(int k) { return k < 100 ? 0.0 : 3.0; }
double measurement(int k) { return std::sin(0.01 * k); }

TEST(FmuExportRoundTrip, TheBlockSteppingTheUnitGivesTheModulesSignalsBitForBit) {
  orvel_test::TempWorkingDir dir;
  constexpr int kPeriods = 5000;
  // The module run directly: the inputs replace the constants' values.
  pi_controller_init();
  std::vector<double> direct;
  for (int k = 0; k < kPeriods; ++k) {
    pi_controller_table.blocks[0].real_values[0] = reference(k);
    pi_controller_table.blocks[1].real_values[0] = measurement(k);
    pi_controller_isr(k * 0.001);
    direct.push_back(*pi_controller_table.signals[3].address);
  }
  pi_controller_end();

  // The unit in the FMUinterface block: ts = dt = one period; inputs ref and
  // meas, output u.
  orvel_test::BlockUnderTest b({0, 0}, {0}, {0.001, 0.001}, {0, 0, int(kRef), int(kMeas), int(kU)},
                               FMU_ARCHIVE);
  FMUinterface(FLAG_INIT, b.record());
  for (int k = 0; k < kPeriods; ++k) {
    b.input(0) = reference(k);
    b.input(1) = measurement(k);
    orvel_test::set_run_time(k * 0.001);
    FMUinterface(FLAG_OUTPUT, b.record());
    // The block reads the unit before advancing it: what it shows at period
    // k is the module's signal after period k - 1.
    if (k > 0) {
      ASSERT_EQ(b.output(0), direct[k - 1]) << "period " << k;
    }
  }
  FMUinterface(FLAG_END, b.record());
  EXPECT_EQ(orvel_test::stop_requests(), 0);
}

// The unit's library, loaded directly to make the calls an importer must not.
class FmuExportCalls : public ::testing::Test, public orvel_test::UnitImporter {
 protected:
  void SetUp() override { load(FMU_LIBRARY, FMU_DESCRIPTION); }
};

TEST_F(FmuExportCalls, AStepMustBeAWholeNumberOfPeriods) {
  fmi2Component c = ready();
  EXPECT_EQ(do_step(c, 0, 0.003, fmi2True), fmi2OK);          // three periods
  EXPECT_EQ(do_step(c, 0.003, 0.0015, fmi2True), fmi2Error);  // one and a half
  EXPECT_EQ(last_log(), "fmi2DoStep: the step 0.0015 s is not a whole number of sampling periods "
                        "of 0.001 s");
  EXPECT_EQ(do_step(c, 0.003, 0.0005, fmi2True), fmi2Error);  // less than one
  EXPECT_EQ(do_step(c, 0.003, 0.001 * (1 + 1e-12), fmi2True), fmi2OK);  // rounding of a caller's sum
  EXPECT_EQ(do_step(c, 0.003, -0.001, fmi2True), fmi2Error);
  EXPECT_EQ(terminate(c), fmi2OK);
  free_instance(c);
}

TEST_F(FmuExportCalls, AStepAdvancesThePeriodsOfTheModuleWithTheInputsSet) {
  fmi2Component c = make();
  const fmi2ValueReference kp[] = {kKp};
  const fmi2Real four[] = {4.0};
  ASSERT_EQ(set_real(c, kp, 1, four), fmi2OK);  // a parameter before initialisation
  ASSERT_EQ(setup(c, fmi2False, 0, 0, fmi2False, 0), fmi2OK);
  ASSERT_EQ(enter_init(c), fmi2OK);
  ASSERT_EQ(exit_init(c), fmi2OK);
  const fmi2ValueReference in[] = {kRef, kMeas}, out[] = {kU};
  const fmi2Real values[] = {1.0, 0.25};
  ASSERT_EQ(set_real(c, in, 2, values), fmi2OK);
  ASSERT_EQ(do_step(c, 0, 0.002, fmi2True), fmi2OK);
  fmi2Real u = 0;
  ASSERT_EQ(get_real(c, out, 1, &u), fmi2OK);
  // By hand: e = 0.75 in both periods; Kp e = 3; the integral adds Ki e =
  // 0.0375 per period: 3 + 2 * 0.0375.
  EXPECT_EQ(u, 4.0 * 0.75 + (0.05 * 0.75 + 0.05 * 0.75));
  EXPECT_EQ(set_real(c, kp, 1, four), fmi2Error);  // fixed: not while stepping
  free_instance(c);
}

TEST_F(FmuExportCalls, ASecondInstanceIsRefusedWithoutDisturbingTheFirst) {
  fmi2Component first = ready();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(make("second"), nullptr);
  EXPECT_NE(last_log().find("can be instantiated only once per process"), std::string::npos)
      << last_log();
  EXPECT_EQ(do_step(first, 0, 0.001, fmi2True), fmi2OK);
  free_instance(first);
  fmi2Component again = make("third");  // once freed, the unit can be made anew
  EXPECT_NE(again, nullptr);
  free_instance(again);
}

TEST_F(FmuExportCalls, CallsOutOfOrderAndBadArgumentsAreRefused) {
  EXPECT_EQ(instantiate("unit", fmi2CoSimulation, "{wrong}", "", &callbacks, 0, 0), nullptr);
  EXPECT_NE(last_log().find("does not match"), std::string::npos);
  EXPECT_EQ(instantiate("unit", fmi2ModelExchange, guid.c_str(), "", &callbacks, 0, 0), nullptr);
  EXPECT_EQ(instantiate(nullptr, fmi2CoSimulation, guid.c_str(), "", nullptr, 0, 0), nullptr);

  fmi2Component c = make();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(do_step(c, 0, 0.001, fmi2True), fmi2Error);  // before initialisation
  EXPECT_EQ(last_log(), "fmi2DoStep is not allowed in state instantiated");
  EXPECT_EQ(exit_init(c), fmi2Error);                    // not in initialisation mode
  EXPECT_EQ(setup(c, fmi2False, 0, NAN, fmi2False, 0), fmi2Error);
  EXPECT_EQ(last_log(), "fmi2SetupExperiment: the start time nan s is not finite");
  EXPECT_EQ(terminate(c), fmi2Error);
  const fmi2ValueReference unknown[] = {99}, output[] = {kU};
  fmi2Real v = 0;
  fmi2Integer n = 0;
  EXPECT_EQ(get_real(c, unknown, 1, &v), fmi2Error);
  EXPECT_EQ(last_log(), "fmi2GetReal: unknown value reference 99");
  EXPECT_EQ(set_real(c, output, 1, &v), fmi2Error);
  EXPECT_EQ(last_log(), "fmi2SetReal: value reference 3 is an output");
  EXPECT_EQ(get_integer(c, output, 1, &n), fmi2Error);
  EXPECT_EQ(get_real(c, output, 1, nullptr), fmi2Error);
  EXPECT_EQ(get_real(c, nullptr, 0, nullptr), fmi2OK);  // nothing asked, nothing wrong
  EXPECT_EQ(get_real(nullptr, output, 1, &v), fmi2Error);
  EXPECT_EQ(do_step(nullptr, 0, 0.001, fmi2True), fmi2Error);
  fmi2Component stranger = reinterpret_cast<fmi2Component>(&v);
  EXPECT_EQ(do_step(stranger, 0, 0.001, fmi2True), fmi2Error);  // not this unit's instance
  for (const fmi2Status s : statuses) EXPECT_EQ(s, fmi2Error);
  free_instance(c);
}

TEST_F(FmuExportCalls, OnlyTheFmiFunctionsLeaveTheLibrary) {
  // An importer that links the block library itself must not meet the
  // unit's copies of the blocks or of the module.
  for (const char* name : {"constant", "discretePID", "pi_controller_isr", "block_pi_controller",
                           "get_run_time", "orvel_stop_run"})
    EXPECT_EQ(dlsym(lib, name), nullptr) << name;
}

TEST_F(FmuExportCalls, ResetReturnsToTheValuesOfInstantiation) {
  fmi2Component c = ready();
  const fmi2ValueReference in[] = {kRef}, out[] = {kU};
  const fmi2Real one[] = {1.0};
  ASSERT_EQ(set_real(c, in, 1, one), fmi2OK);
  ASSERT_EQ(do_step(c, 0, 0.010, fmi2True), fmi2OK);
  fmi2Real first = 0;
  ASSERT_EQ(get_real(c, out, 1, &first), fmi2OK);
  ASSERT_EQ(reset(c), fmi2OK);
  fmi2Real ref = -1;
  ASSERT_EQ(get_real(c, in, 1, &ref), fmi2OK);
  EXPECT_EQ(ref, 0.0);  // the diagram's value again
  ASSERT_EQ(setup(c, fmi2False, 0, 0, fmi2False, 0), fmi2OK);
  ASSERT_EQ(enter_init(c), fmi2OK);
  ASSERT_EQ(exit_init(c), fmi2OK);
  ASSERT_EQ(set_real(c, in, 1, one), fmi2OK);
  ASSERT_EQ(do_step(c, 0, 0.010, fmi2True), fmi2OK);
  fmi2Real second = 0;
  ASSERT_EQ(get_real(c, out, 1, &second), fmi2OK);
  EXPECT_EQ(second, first);  // the integral started from zero again
  fmi2Boolean ended = fmi2True;
  EXPECT_EQ(get_boolean_status(c, fmi2Terminated, &ended), fmi2OK);
  EXPECT_EQ(ended, fmi2False);
  free_instance(c);
}

}  // namespace
