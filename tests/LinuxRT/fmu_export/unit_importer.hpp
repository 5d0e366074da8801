// A small FMI 2.0 importer for the tests of exported units: it loads a unit's
// library with dlopen, as a simulation tool does, keeps every log line and
// status the unit reports, and offers the unit's functions by name.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "XmlParserCApi.h"
#include "fmi2Functions.h"

namespace orvel_test {

// Loads one exported unit and drives it through function pointers. A fixture calls load() first,
// since it fills those pointers and the guid that make() passes on; make() then instantiates, and
// ready() goes on through initialisation to a component that can be stepped. What the unit reports
// comes back through logger(), which finds this object by the environment pointer in callbacks.
// That pointer is why the object must not be copied. Instances are the caller's to free, before
// the destructor unloads the library.
class UnitImporter {
 public:
  UnitImporter() = default;
  UnitImporter(const UnitImporter&) = delete;
  UnitImporter& operator=(const UnitImporter&) = delete;
  ~UnitImporter() {
    if (lib != nullptr) dlclose(lib);
  }

  // Loads the library and reads the unit's guid from its description.
  void load(const char* library, const char* description) {
    // RTLD_NOW makes an unresolved symbol fail here, not at a later call; RTLD_LOCAL keeps the
    // unit's symbols from resolving those of libraries loaded afterwards.
    lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // A missing name is recorded without stopping, so one run reports every absent function; its
    // pointer stays null.
    auto sym = [&](const char* name) {
      void* p = dlsym(lib, name);
      EXPECT_NE(p, nullptr) << name;
      return p;
    };
    instantiate = reinterpret_cast<fmi2InstantiateTYPE*>(sym("fmi2Instantiate"));
    free_instance = reinterpret_cast<fmi2FreeInstanceTYPE*>(sym("fmi2FreeInstance"));
    setup = reinterpret_cast<fmi2SetupExperimentTYPE*>(sym("fmi2SetupExperiment"));
    enter_init =
        reinterpret_cast<fmi2EnterInitializationModeTYPE*>(sym("fmi2EnterInitializationMode"));
    exit_init =
        reinterpret_cast<fmi2ExitInitializationModeTYPE*>(sym("fmi2ExitInitializationMode"));
    do_step = reinterpret_cast<fmi2DoStepTYPE*>(sym("fmi2DoStep"));
    get_real = reinterpret_cast<fmi2GetRealTYPE*>(sym("fmi2GetReal"));
    set_real = reinterpret_cast<fmi2SetRealTYPE*>(sym("fmi2SetReal"));
    get_integer = reinterpret_cast<fmi2GetIntegerTYPE*>(sym("fmi2GetInteger"));
    terminate = reinterpret_cast<fmi2TerminateTYPE*>(sym("fmi2Terminate"));
    reset = reinterpret_cast<fmi2ResetTYPE*>(sym("fmi2Reset"));
    get_boolean_status = reinterpret_cast<fmi2GetBooleanStatusTYPE*>(sym("fmi2GetBooleanStatus"));
    get_real_status = reinterpret_cast<fmi2GetRealStatusTYPE*>(sym("fmi2GetRealStatus"));
    std::string path = description;
    ModelDescription* md = parse(path.data());
    ASSERT_NE(md, nullptr);
    // Copied into the string before the description that owns the text is freed.
    guid = getAttributeValue(reinterpret_cast<Element*>(md), att_guid);
    freeModelDescription(md);
  }

  static void logger(fmi2ComponentEnvironment env, fmi2String, fmi2Status status, fmi2String,
                     fmi2String format, ...) {
    auto* self = static_cast<UnitImporter*>(env);
    va_list args;
    va_start(args, format);
    char text[600];
    // Longer messages are cut to 599 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const std::lock_guard<std::mutex> hold(self->log_lock);  // units may log from two threads
    // Both vectors grow under one lock, so log[i] and statuses[i] belong to the same report.
    self->log.push_back(text);
    self->statuses.push_back(status);
  }
  // Returns null when the unit refuses, which tests of a second instance rely on.
  fmi2Component make(const char* name = "unit") {
    return instantiate(name, fmi2CoSimulation, guid.c_str(), "", &callbacks, fmi2False, fmi2False);
  }
  fmi2Component ready() {  // instantiated, set up and initialised
    fmi2Component c = make();
    // Googletest's ASSERT macros need a void function, so a failure here is recorded and the
    // remaining calls still run.
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(setup(c, fmi2False, 0, 0, fmi2False, 0), fmi2OK);
    EXPECT_EQ(enter_init(c), fmi2OK);
    EXPECT_EQ(exit_init(c), fmi2OK);
    return c;
  }
  std::string last_log() const { return log.empty() ? "" : log.back(); }

  void* lib = nullptr;
  std::string guid;
  std::mutex log_lock;
  std::vector<std::string> log;
  std::vector<fmi2Status> statuses;
  // No memory functions and no step-finished callback are offered. The unit gets this member's
  // address, so it must outlive the instance.
  fmi2CallbackFunctions callbacks{&UnitImporter::logger, nullptr, nullptr, nullptr, this};
  fmi2InstantiateTYPE* instantiate = nullptr;
  fmi2FreeInstanceTYPE* free_instance = nullptr;
  fmi2SetupExperimentTYPE* setup = nullptr;
  fmi2EnterInitializationModeTYPE* enter_init = nullptr;
  fmi2ExitInitializationModeTYPE* exit_init = nullptr;
  fmi2DoStepTYPE* do_step = nullptr;
  fmi2GetRealTYPE* get_real = nullptr;
  fmi2SetRealTYPE* set_real = nullptr;
  fmi2GetIntegerTYPE* get_integer = nullptr;
  fmi2TerminateTYPE* terminate = nullptr;
  fmi2ResetTYPE* reset = nullptr;
  fmi2GetBooleanStatusTYPE* get_boolean_status = nullptr;
  fmi2GetRealStatusTYPE* get_real_status = nullptr;
};

}  // namespace orvel_test
