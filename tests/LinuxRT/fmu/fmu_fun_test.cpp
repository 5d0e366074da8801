// Unpacking and loading of FMU archives: derived paths, what extraction may
// write, the private temporary directory, both binding passes and every way
// loading ends the run.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "fmu_fun.h"
#include "fmu_test_support.hpp"

// Defined in c_headers.c, which a C compiler builds, so the sizes and offsets it checks are the
// ones C callers get. C linkage is needed here, since the C object file exports the name
// unmangled.
extern "C" int orvel_fmu_record_layout_is_as_declared(void);

namespace {

namespace fs = std::filesystem;
using orvel_fmu_test::exists;
using orvel_fmu_test::read_file;
using orvel_fmu_test::run_in_child;
using orvel_fmu_test::Scratch;
using orvel_fmu_test::write_file;
using orvel_fmu_test::write_zip;
using orvel_fmu_test::ZipEntry;

// Names without their prefix, so a test can put "fmi2" in front for the first binding pass and
// "fmi" for the second. The order must stay that of the record, because kNames[k] is compared with
// entries(fmu)[k]: GetStringStatus is index 33 here, and two pointers precede the entries, which
// gives the offset of 35 pointers checked in c_headers.c.
const char* const kNames[34] = {
    "GetTypesPlatform", "GetVersion", "SetDebugLogging", "Instantiate", "FreeInstance",
    "SetupExperiment", "EnterInitializationMode", "ExitInitializationMode", "Terminate", "Reset",
    "GetReal", "GetInteger", "GetBoolean", "GetString", "SetReal", "SetInteger", "SetBoolean",
    "SetString", "GetFMUstate", "SetFMUstate", "FreeFMUstate", "SerializedFMUstateSize",
    "SerializeFMUstate", "DeSerializeFMUstate", "GetDirectionalDerivative",
    "SetRealInputDerivatives", "GetRealOutputDerivatives", "DoStep", "CancelStep", "GetStatus",
    "GetRealStatus", "GetIntegerStatus", "GetBooleanStatus", "GetStringStatus"};

// The 44 entries of the record, in record order.
void* const* entries(const FMU& fmu) { return reinterpret_cast<void* const*>(&fmu.getTypesPlatform); }

// A newline at the very end adds no empty last element, so "a\nb\n" gives two lines. The tests
// that compare the number of lines rely on this.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Asks the dynamic linker which file stands behind a handle, which shows where the library was
// really loaded from. A failed query gives an empty string, which matches no expected path.
std::string library_path(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return "";
  return map->l_name;
}

// Uses lstat, so a symbolic link would be judged itself and not its target. The record starts
// zeroed: if lstat fails the result is 0, which cannot pass for 0700. The mask drops the file type
// and keeps the permission, set-id and sticky bits.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Needs a record that loadFMU filled successfully. The library is closed and the description freed
// first, and the directory they came from goes last. Afterwards getUnpackDirectory gives null for
// this record, so a caller that still needs the path must copy it beforehand.
void unload(FMU& fmu) {
  dlclose(fmu.dllHandle);
  freeModelDescription(fmu.modelDescription);
  deleteUnpackedFiles(&fmu);
}

// The C function joins all its layout conditions into one result, so a failure here says that some
// condition broke but not which one.
TEST(CHeaders, RecordLayoutSeenFromC) { EXPECT_EQ(orvel_fmu_record_layout_is_as_declared(), 1); }

struct PathCase {
  const char* name;
  const char* relative;  // below the scratch folder
  bool from_scratch;     // handed over relative to the scratch folder as working directory
};
// GoogleTest finds this overload through the namespace of PathCase, so it must stay beside the
// type. It makes reports show the case name instead of the raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
class PrivateDirectory : public testing::TestWithParam<PathCase> {};

// Whatever the archive path looks like, the unit lands in a fresh directory
// of this process below /tmp, for this user alone, and the unit is told
// where its resources are.
TEST_P(PrivateDirectory, UnpacksIntoAFreshDirectoryBindsAllEntriesAndRemovesItAgain) {
  const auto& c = GetParam();
  Scratch s;
  const std::string absolute = s.stage("feedthrough", c.relative);
  const std::string path = c.from_scratch ? c.relative : absolute;
  const auto cwd = fs::current_path();
  // A relative path has to resolve against the scratch folder during the load. The old working
  // directory comes back right after it, so the checks below also show that the load does not
  // depend on the caller staying there.
  fs::current_path(s.dir());
  FMU fmu{};
  loadFMU(&fmu, path.c_str());
  fs::current_path(cwd);

  const char* dir_text = getUnpackDirectory(&fmu);
  ASSERT_NE(dir_text, nullptr);
  // Copied, because the path is still needed after unload, when getUnpackDirectory returns null.
  const std::string dir = dir_text;
  // rfind with position 0 can match only at the start, so the result 0 means "begins with". The
  // prefix carries the process id, by which unpack_dirs_of is asked for the directories of one
  // process.
  EXPECT_EQ(dir.rfind("/tmp/orvel_unit_" + std::to_string(getpid()) + "_", 0), 0u) << dir;
  // Expects exactly one directory for this process, so each test that loads a unit in the parent
  // must unload it again, or this check fails in a later test.
  EXPECT_EQ(orvel_fmu_test::unpack_dirs_of(getpid()), std::vector<std::string>{dir});
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_TRUE(exists(dir + "/modelDescription.xml"));
  EXPECT_EQ(library_path(fmu.dllHandle), dir + "/binaries/linux64/feedthrough.so");

  // The location can be asked for by record or by the archive path given to loadFMU. A relative
  // path is looked up here after the working directory has changed back, so it has to be
  // recognised as the text that was handed over. Each call returns memory that the caller must
  // free.
  for (char* location : {getResourcesLocation(&fmu), getTempResourcesLocation(path.c_str())}) {
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(std::string(location), "file://" + dir + "/resources/");
    std::free(location);
  }
  ASSERT_NE(fmu.modelDescription, nullptr);
  EXPECT_STREQ(getAttributeValue(reinterpret_cast<Element*>(fmu.modelDescription), att_guid),
               "{6f1c2f43-0000-4000-8000-feedf00d0001}");
  // Each slot is compared with a separate lookup of its own name, so two entries bound in swapped
  // order would fail even though both are valid functions.
  for (int k = 0; k < 34; ++k)
    EXPECT_EQ(entries(fmu)[k], dlsym(fmu.dllHandle, (std::string("fmi2") + kNames[k]).c_str()))
        << kNames[k];
  // The record has 44 entries, of which the 34 above are bound. The last ten, indices 34 to 43,
  // must stay null for a co-simulation unit.
  for (int k = 34; k < 44; ++k) EXPECT_EQ(entries(fmu)[k], nullptr) << "model-exchange entry " << k;
  EXPECT_STREQ(fmu.getVersion(), "2.0");

  unload(fmu);
  EXPECT_FALSE(exists(dir));
  EXPECT_EQ(getUnpackDirectory(&fmu), nullptr);
  EXPECT_EQ(getTempResourcesLocation(path.c_str()), nullptr);
  EXPECT_TRUE(exists(absolute));  // the archive itself stays
}
// The last argument builds the test names from the name field. GoogleTest accepts only letters,
// digits and underscores there, and the names must be unique within the suite, so new cases have
// to keep to that.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateDirectory,
    testing::Values(PathCase{"Relative", "motor.fmu", true}, PathCase{"Absolute", "motor.fmu", false},
                    PathCase{"ShellCharacters", "a b;$(x)'.fmu", false},
                    PathCase{"Nested", "dir/sub/unit.fmu", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Formerly the directory was "/tmp/" + the path without ".fmu": run from
// /tmp/motor, motor.fmu was unpacked into the working directory itself and
// its removal took the archive and the results with it.
TEST(LoadFMU, AWorkingDirectoryNamedAfterTheArchiveKeepsItsFiles) {
  // A writable array and not a string literal, because mkdtemp replaces the XXXXXX in place.
  char templ[] = "/tmp/orvel_cwd_XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string cwd_dir = templ;
  // Gives the archive the name of its own folder: a folder /tmp/orvel_cwd_Ab12Cd would hold
  // orvel_cwd_Ab12Cd.fmu. This is the layout in which cutting ".fmu" off and putting "/tmp/" in
  // front leads back to the working directory.
  const std::string name = fs::path(cwd_dir).filename().string() + ".fmu";
  fs::copy_file(orvel_fmu_test::units_dir() + "/feedthrough.fmu", cwd_dir + "/" + name);
  write_file(cwd_dir + "/results.csv", "time,u1\n0,1\n");
  const auto cwd = fs::current_path();
  fs::current_path(cwd_dir);
  FMU fmu{};
  loadFMU(&fmu, name.c_str());
  EXPECT_EQ(read_file(cwd_dir + "/results.csv"), "time,u1\n0,1\n");
  unload(fmu);
  // Leaves the folder before it is deleted below, so later tests do not run in a working directory
  // that no longer exists.
  fs::current_path(cwd);
  EXPECT_EQ(read_file(cwd_dir + "/results.csv"), "time,u1\n0,1\n");
  EXPECT_TRUE(exists(cwd_dir + "/" + name));
  fs::remove_all(cwd_dir);
}

// Formerly u.fmu went to /tmp/u and u/x.fmu to /tmp/u/x, so that loading or
// removing one destroyed the other; one archive used twice (two programs, or
// two blocks) shared a directory that the first to end removed.
TEST(LoadFMU, UnitsWhosePathsOverlapOrCoincideKeepTheirOwnDirectories) {
  Scratch s;
  const std::string outer = s.stage("feedthrough", "u.fmu");
  const std::string inner = s.stage("lag", "u/x.fmu");
  FMU a{}, b{}, c{};
  loadFMU(&a, outer.c_str());
  loadFMU(&b, inner.c_str());
  loadFMU(&c, outer.c_str());
  // Copied as strings, since da is checked after a has been unloaded and its own path is gone.
  const std::string da = getUnpackDirectory(&a), db = getUnpackDirectory(&b), dc = getUnpackDirectory(&c);
  EXPECT_NE(da, db);
  EXPECT_NE(da, dc);
  // A second program using the same archive, ending while this one runs.
  auto r = run_in_child([&] {
    FMU other{};
    loadFMU(&other, outer.c_str());
    std::exit(0);  // the removal at exit takes the child's directory only
  });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(orvel_fmu_test::unpack_dirs_of(r.pid).empty());
  // Units a and c come from the same archive path, so unloading a shows that removal goes by
  // record: dc must survive it, as must db, whose archive lies in a folder named like the outer
  // unit.
  unload(a);
  EXPECT_FALSE(exists(da));
  for (const std::string& d : {db, dc}) EXPECT_TRUE(exists(d + "/modelDescription.xml")) << d;
  EXPECT_TRUE(exists(db + "/resources/tau.txt"));
  EXPECT_STREQ(b.getVersion(), "2.0");
  unload(b);
  unload(c);
  EXPECT_TRUE(orvel_fmu_test::unpack_dirs_of(getpid()).empty());
}

// Bounds at exactly what the unit unpacks let it through.
TEST(LoadFMU, BoundsRaisedToExactlyTheUnitsSizeAndEntryCountLetItThrough) {
  Scratch s;
  const std::string path = s.stage("lag", "lag.fmu");
  std::uint64_t bytes = 0, count = 0;
  // Adds up the entries of the unit itself, so the bounds stay exact when the unit changes. A
  // limit equal to the real value must pass; only a larger count or size is refused.
  for (const auto& e : orvel_fmu_test::unit_entries("lag")) {
    ++count;
    bytes += e.data.size();
  }
  auto r = run_in_child([&] {
    // Set inside the child, so the bounds do not reach later tests in the parent.
    setenv("ORVEL_FMU_MAX_UNPACKED_BYTES", std::to_string(bytes).c_str(), 1);
    setenv("ORVEL_FMU_MAX_ENTRIES", std::to_string(count).c_str(), 1);
    FMU fmu{};
    loadFMU(&fmu, path.c_str());
    // 7 means the load left a directory in the record, 8 that it did not. Neither is 0 or 1, so a
    // child that ended early with an ordinary status cannot be taken for a success.
    std::exit(getUnpackDirectory(&fmu) != nullptr ? 7 : 8);
  });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 7) << r.out;
}

TEST(LoadFMU, ReleaseCandidateNamesAreBoundInASecondPassAfterTheWarnings) {
  Scratch s;
  const std::string path = s.stage("rc_names", "rc.fmu");
  FMU fmu{};
  testing::internal::CaptureStdout();
  loadFMU(&fmu, path.c_str());
  std::fflush(stdout);
  const std::string lib = std::string(getUnpackDirectory(&fmu)) + "/binaries/linux64/rc_names.so";
  const auto out = lines(testing::internal::GetCapturedStdout());
  ASSERT_EQ(out.size(), 2u * 34 + 2);
  for (int k = 0; k < 34; ++k) {
    const std::string fn = std::string("fmi2") + kNames[k];
    EXPECT_EQ(out[2 * k].rfind("Error was: ", 0), 0u) << out[2 * k];
    EXPECT_NE(out[2 * k].find(fn), std::string::npos) << out[2 * k];  // the loader's own reason
    EXPECT_EQ(out[2 * k + 1], "warning: Function " + fn + " not found in dll");
  }
  EXPECT_EQ(out[68], "warning: Functions from FMI 2.0 could not be found in " + lib);
  EXPECT_EQ(out[69], "warning: Simulator will look for FMI 2.0 RC1 functions names...");
  // This unit exports its functions with the prefix "fmi", so the slots are compared with lookups
  // under that prefix. The order of the slots is the same as in the first pass.
  for (int k = 0; k < 34; ++k)
    EXPECT_EQ(entries(fmu)[k], dlsym(fmu.dllHandle, (std::string("fmi") + kNames[k]).c_str()))
        << kNames[k];
  unload(fmu);
}

TEST(LoadFMU, OneMissingNameIsReportedWithoutASecondPassAndEndsTheRun) {
  Scratch s;
  const std::string path = s.stage("no_string_status", "nss.fmu");
  auto r = run_in_child([&] {
    FMU fmu{};
    std::_Exit(loadFMU(&fmu, path.c_str()) == -1 ? 1 : 0);  // refused, nothing left to the exit
  });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(orvel_fmu_test::unpack_dirs_of(r.pid), std::vector<std::string>{});
  const auto out = lines(r.out);
  // The line count is what shows that no second pass ran: it would have announced itself with two
  // further warnings, as in the test above. One missing name out of 34 is therefore treated
  // differently from all of them missing.
  ASSERT_EQ(out.size(), 2u) << r.out;
  EXPECT_EQ(out[0].rfind("Error was: ", 0), 0u);
  EXPECT_NE(out[0].find("fmi2GetStringStatus"), std::string::npos);
  EXPECT_EQ(out[1], "warning: Function fmi2GetStringStatus not found in dll");
}

TEST(GetAdr, AFoundSymbolLeavesTheFlagAloneAMissingOneClearsItWithTwoLines) {
  const std::string lib = orvel_fmu_test::units_dir() + "/feedthrough.d/binaries/linux64/feedthrough.so";
  void* self = dlopen(lib.c_str(), RTLD_LAZY);
  ASSERT_NE(self, nullptr) << dlerror();
  // Starts at 0 to catch a lookup that sets the flag on success. One flag can then serve a series
  // of lookups: set to 1 before the first, it ends at 0 if any of them missed, whatever the later
  // ones found.
  int success = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(getAdr(&success, self, "fmi2DoStep"), dlsym(self, "fmi2DoStep"));
  // Without this the comparison above could hold with null on both sides.
  EXPECT_NE(dlsym(self, "fmi2DoStep"), nullptr);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(success, 0);

  success = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(getAdr(&success, self, "no_such_function_anywhere"), nullptr);
  std::fflush(stdout);
  const auto out = lines(testing::internal::GetCapturedStdout());
  EXPECT_EQ(success, 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].rfind("Error was: ", 0), 0u);
  EXPECT_EQ(out[1], "warning: Function no_such_function_anywhere not found in dll");
  dlclose(self);
}

// ---- runs that end with exit status 1 ------------------------------------

struct Staged {
  // A case may give the path alone; the environment list and the function then stay empty.
  std::string path;  // FMU path handed to loadFMU
  std::vector<std::pair<std::string, std::string>> env = {};  // set in the child
  std::function<void()> in_child = {};                        // run in the child before loading
};
struct FailureCase {
  const char* name;
  // Runs in the parent before the child starts, so archives are written without the limits and
  // variables that the child sets for itself.
  std::function<Staged(Scratch&)> setup;
  // Checks on the output and on the file system after the child ended.
  std::function<void(const Scratch&, const Staged&, const std::string& out)> check;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class LoadFailure : public testing::TestWithParam<FailureCase> {};

// Every refusal is reported (-1, status 1 of the child), and whatever had
// been unpacked is gone: a refused archive leaves nothing behind.
TEST_P(LoadFailure, EndsTheRunWithStatusOneLeavingNothingBehind) {
  const auto& c = GetParam();
  Scratch s;
  const Staged setup = c.setup(s);
  auto r = run_in_child([&] {
    for (const auto& [name, value] : setup.env) setenv(name.c_str(), value.c_str(), 1);
    // Comes after staging and just before the load, so a limit set here applies to the unpacking.
    // The test for emptiness is needed because calling an empty std::function throws.
    if (setup.in_child) setup.in_child();
    FMU fmu{};
    // Refused, and cleaned up by loadFMU itself: the exit removes nothing.
    std::fflush(stdout);
    // Status 1 needs all three: the return value -1, a null library handle and a null description.
    // A refusal that left either pointer in the record would end with 0 and fail the test.
    std::_Exit(loadFMU(&fmu, setup.path.c_str()) == -1 && fmu.dllHandle == nullptr &&
                       fmu.modelDescription == nullptr
                   ? 1
                   : 0);
  });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1) << r.out;
  // Compared with an empty list instead of asking empty(), so a failure prints the directories
  // that were left.
  EXPECT_EQ(orvel_fmu_test::unpack_dirs_of(r.pid), std::vector<std::string>{});
  c.check(s, setup, r.out);
}

// Returns a function because the cases are built before any Scratch exists. The entries are
// captured by value, since the argument is gone by the time the test runs.
std::function<Staged(Scratch&)> archive_of(std::vector<ZipEntry> entries) {
  return [entries](Scratch& s) {
    Staged st{s.file("unit.fmu")};
    write_zip(st.path, entries);
    return st;
  };
}

std::function<Staged(Scratch&)> unit_with(std::vector<std::pair<std::string, std::string>> env,
                                          std::function<void()> in_child = {}) {
  return [env, in_child](Scratch& s) { return Staged{s.stage("lag", "lag.fmu"), env, in_child}; };
}

// Swaps only the text of modelDescription.xml and keeps the other entries, so a refusal can be put
// down to the description. A unit without that entry comes back unchanged.
std::vector<ZipEntry> with_description(const std::string& unit, const std::string& xml) {
  auto e = orvel_fmu_test::unit_entries(unit);
  for (auto& entry : e)
    if (entry.name == "modelDescription.xml") entry.data = xml;
  return e;
}

// Runs while the list of cases is built, so the unit folder must already exist then. The attribute
// must appear in the file exactly as spelled here; if it is not found, replace throws
// std::out_of_range.
std::string feedthrough_with_identifier(const std::string& id) {
  std::string xml = read_file(orvel_fmu_test::units_dir() + "/feedthrough.d/modelDescription.xml");
  const std::string from = "modelIdentifier=\"feedthrough\"";
  xml.replace(xml.find(from), from.size(), "modelIdentifier=\"" + id + "\"");
  return xml;
}

// The marker <P> stands for the archive path, which is known only once the scratch folder exists.
// Only its first occurrence is replaced. The rest of the output is left open, for messages that
// end in a reason from a library or the system.
auto starts_with(std::string prefix) {
  return [prefix](const Scratch&, const Staged& st, const std::string& out) {
    std::string expected = prefix;
    const auto at = expected.find("<P>");
    if (at != std::string::npos) expected.replace(at, 3, st.path);
    EXPECT_EQ(out.rfind(expected, 0), 0u) << out;
  };
}

// Compares the whole output, so an additional line fails as well, and an empty text demands that
// the refusal prints nothing.
auto is_exactly(std::string text) {
  return [text](const Scratch&, const Staged& st, const std::string& out) {
    std::string expected = text;
    const auto at = expected.find("<P>");
    if (at != std::string::npos) expected.replace(at, 3, st.path);
    EXPECT_EQ(out, expected);
  };
}

// A good entry first, so that extraction had begun when the bad one came.
auto nothing_outside(std::string outside) {
  return [outside](const Scratch& s, const Staged& st, const std::string& out) {
    EXPECT_EQ(out.rfind("error: could not unpack " + st.path + ": entry ", 0), 0u) << out;
    // The unpack directory lies directly below /tmp, so "../name" would land in /tmp, and a
    // relative name is looked for there. An absolute name is taken as it is: a link to "../.."
    // inside the unit leads to the root, hence "/orvel_fmu_escaped.txt" for that case. An empty
    // name means there is no file to look for.
    const std::string target = outside.empty() || outside[0] == '/' ? outside : "/tmp/" + outside;
    if (!target.empty()) {
      EXPECT_FALSE(exists(target)) << target;
    }
    EXPECT_TRUE(exists(s.file("unit.fmu")));
  };
}

// A file as large as the limit allows on a full disk.
void small_disk() {
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored the write fails with an error instead, much as on a full disk.
  signal(SIGXFSZ, SIG_IGN);
  // Soft and hard limit in bytes. It applies to each file and not to their sum, so small entries
  // still unpack while a larger one is cut off.
  rlimit limit{4096, 4096};
  // Status 98 tells a limit that could not be set from the statuses the tests expect.
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(98);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailure,
    testing::Values(
        FailureCase{"MissingArchive", [](Scratch& s) { return Staged{s.file("none.fmu")}; },
                    starts_with("error: could not unpack <P>: ")},
        FailureCase{"NotAnArchive",
                    [](Scratch& s) {
                      write_file(s.file("text.fmu"), "just some text, not a zip archive\n");
                      return Staged{s.file("text.fmu")};
                    },
                    starts_with("error: could not unpack <P>: ")},
        FailureCase{"TruncatedArchive",
                    [](Scratch& s) {
                      const std::string whole = read_file(orvel_fmu_test::units_dir() + "/feedthrough.fmu");
                      // A zip archive keeps its central directory at the end, so the first half
                      // still begins like a valid archive but has lost its index.
                      write_file(s.file("cut.fmu"), whole.substr(0, whole.size() / 2));
                      return Staged{s.file("cut.fmu")};
                    },
                    starts_with("error: could not unpack <P>: ")},
        FailureCase{"DotDotEntry",
                    archive_of({{ZipEntry::File, "modelDescription.xml", "x"},
                                {ZipEntry::File, "../orvel_fmu_escaped.txt", "x"}}),
                    nothing_outside("orvel_fmu_escaped.txt")},
        FailureCase{"DotDotInsideEntry",
                    archive_of({{ZipEntry::File, "modelDescription.xml", "x"},
                                {ZipEntry::File, "binaries/../../orvel_fmu_escaped.txt", "x"}}),
                    nothing_outside("orvel_fmu_escaped.txt")},
        FailureCase{"AbsoluteEntry",
                    archive_of({{ZipEntry::File, "modelDescription.xml", "x"},
                                {ZipEntry::File, "/tmp/orvel_fmu_absolute_entry.txt", "x"}}),
                    nothing_outside("/tmp/orvel_fmu_absolute_entry.txt")},
        FailureCase{"LinkToAbsolutePath",
                    archive_of({{ZipEntry::File, "modelDescription.xml", "x"},
                                {ZipEntry::Symlink, "resources", "/etc"}}),
                    nothing_outside("")},
        FailureCase{"LinkThatClimbsOut",
                    archive_of({{ZipEntry::File, "modelDescription.xml", "x"},
                                {ZipEntry::Symlink, "out", "../.."},
                                {ZipEntry::File, "out/orvel_fmu_escaped.txt", "x"}}),
                    nothing_outside("/orvel_fmu_escaped.txt")},
        FailureCase{"WriteError",
                    archive_of({{ZipEntry::File, "modelDescription.xml", "x"},
                                {ZipEntry::File, "resources/" + std::string(300, 'n'), "x"}}),
                    starts_with("error: could not unpack <P>: entry resources/nnn")},
        // The disk writer reports a failed write as a mere warning: formerly
        // a unit cut short by a full disk was loaded as if whole.
        FailureCase{"DiskFullDuringAWrite",
                    [](Scratch& s) {
                      auto e = orvel_fmu_test::unit_entries("lag");
                      // Put first, so it is the entry the error must name. At 65536 bytes it is
                      // sixteen times the limit of 4096.
                      e.insert(e.begin(), {ZipEntry::File, "resources/table.bin", std::string(65536, 't')});
                      Staged st{s.file("unit.fmu"), {}, small_disk};
                      write_zip(st.path, e);
                      return st;
                    },
                    starts_with("error: could not unpack <P>: entry resources/table.bin: ")},
        FailureCase{"MoreEntriesThanAllowed", unit_with({{"ORVEL_FMU_MAX_ENTRIES", "3"}}),
                    is_exactly("error: could not unpack <P>: more than 3 entries "
                               "(ORVEL_FMU_MAX_ENTRIES raises the bound)\n")},
        FailureCase{"MoreBytesThanAllowed", unit_with({{"ORVEL_FMU_MAX_UNPACKED_BYTES", "100"}}),
                    is_exactly("error: could not unpack <P>: more than 100 bytes unpacked "
                               "(ORVEL_FMU_MAX_UNPACKED_BYTES raises the bound)\n")},
        FailureCase{"BoundThatIsNotANumber", unit_with({{"ORVEL_FMU_MAX_ENTRIES", "many"}}),
                    is_exactly("error: ORVEL_FMU_MAX_ENTRIES must be a positive whole number, not \"many\"\n")},
        FailureCase{"NoDescription",
                    [](Scratch& s) {
                      Staged st{s.file("unit.fmu")};
                      auto e = orvel_fmu_test::unit_entries("feedthrough");
                      std::erase_if(e, [](const ZipEntry& z) { return z.name == "modelDescription.xml"; });
                      write_zip(st.path, e);
                      return st;
                    },
                    starts_with("Cannot read model description /tmp/orvel_unit_")},
        FailureCase{"DescriptionIsADirectory",
                    [](Scratch& s) {
                      Staged st{s.file("unit.fmu")};
                      auto e = orvel_fmu_test::unit_entries("feedthrough");
                      std::erase_if(e, [](const ZipEntry& z) { return z.name == "modelDescription.xml"; });
                      // The trailing slash marks a directory in a zip archive. The name exists
                      // after unpacking, so merely checking for its presence would not notice the
                      // problem.
                      e.push_back({ZipEntry::Directory, "modelDescription.xml/", ""});
                      write_zip(st.path, e);
                      return st;
                    },
                    [](const Scratch&, const Staged&, const std::string& out) {
                      const auto l = lines(out);
                      ASSERT_EQ(l.size(), 2u) << out;
                      EXPECT_EQ(l[0].rfind("Cannot read model description /tmp/orvel_unit_", 0), 0u) << out;
                      // The directory name differs from run to run, so the expected second line is
                      // built from the path in the first one, with its opening words cut off.
                      EXPECT_EQ(l[1], l[0].substr(std::strlen("Cannot read model description ")) +
                                          ": it is a directory, not a file");
                    }},
        FailureCase{"InvalidDescription", archive_of(with_description("feedthrough", "<fmi")),
                    starts_with("Invalid model description ")},
        FailureCase{"DescriptionWithADocumentType",
                    archive_of(with_description(
                        "feedthrough", "<?xml version=\"1.0\"?>\n<!DOCTYPE fmiModelDescription [\n"
                                       "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">]>\n"
                                       "<fmiModelDescription fmiVersion=\"2.0\" modelName=\"&b;\"/>\n")),
                    [](const Scratch&, const Staged&, const std::string& out) {
                      EXPECT_EQ(out.rfind("Invalid model description ", 0), 0u) << out;
                      EXPECT_NE(out.find("/modelDescription.xml: line 2: a document type declaration "
                                         "(<!DOCTYPE ...>) is not accepted\n"),
                                std::string::npos) << out;
                    }},
        FailureCase{"NoCoSimulation", [](Scratch& s) { return Staged{s.stage("no_cosim", "me.fmu")}; },
                    is_exactly("")},
        FailureCase{"LibraryMissing",
                    archive_of(with_description("feedthrough", feedthrough_with_identifier("absent"))),
                    [](const Scratch&, const Staged&, const std::string& out) {
                      const auto l = lines(out);
                      ASSERT_EQ(l.size(), 2u) << out;
                      EXPECT_EQ(l[0].rfind("The error was: ", 0), 0u);
                      EXPECT_EQ(l[1].rfind("error: Could not load /tmp/orvel_unit_", 0), 0u) << l[1];
                      // 27 is the length of "/binaries/linux64/absent.so"; it has to change along
                      // with the identifier.
                      EXPECT_EQ(l[1].substr(l[1].size() - 27), "/binaries/linux64/absent.so");
                    }},
        FailureCase{"IdentifierThatIsAPath",
                    archive_of(with_description("feedthrough", feedthrough_with_identifier("../../feedthrough"))),
                    is_exactly("error: modelIdentifier ../../feedthrough is not a file name\n")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadFailure, DiskFullDuringAWriteIsSeenOnlyThroughTheFileSizeLimit) {
  // The fixture above is only meaningful if the limit cuts the write short.
  Scratch s;
  auto r = run_in_child([&] {
    small_disk();
    FILE* f = std::fopen(s.file("probe").c_str(), "wb");
    const std::string big(65536, 't');
    // The flush belongs to the test, because fwrite may report success for data that is still in
    // the buffer of the stream.
    const bool whole = f != nullptr && std::fwrite(big.data(), 1, big.size(), f) == big.size() &&
                       std::fflush(f) == 0;
    std::exit(whole ? 3 : 4);
  });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 4);
}

// ---- removal ---------------------------------------------------------------

TEST(DeleteUnzippedFiles, RemovesOnlyTheDirectoryOfALoadOfThatPath) {
  Scratch s;
  // Where the former derived directory of a path lay: never touched now.
  const std::string path = s.stage("feedthrough", "unit.fmu");
  // Cuts the four characters of ".fmu" and puts "/tmp" in front, so a scratch folder /tmp/s would
  // give /tmp/tmp/s/unit.
  const std::string former = "/tmp" + path.substr(0, path.size() - 4);
  fs::create_directories(former);
  write_file(former + "/precious.txt", "keep");
  deleteUnzippedFiles(path.c_str());  // nothing loaded from it yet
  EXPECT_EQ(read_file(former + "/precious.txt"), "keep");

  FMU fmu{};
  loadFMU(&fmu, path.c_str());
  const std::string dir = getUnpackDirectory(&fmu);
  EXPECT_EQ(read_file(former + "/precious.txt"), "keep");
  // Done by hand instead of with unload, because the removal under test is the one by archive path
  // and not the one by record.
  dlclose(fmu.dllHandle);
  freeModelDescription(fmu.modelDescription);
  deleteUnzippedFiles(path.c_str());
  EXPECT_FALSE(exists(dir));
  EXPECT_EQ(read_file(former + "/precious.txt"), "keep");
  // The former directory lies outside the scratch folder, so it is removed here separately.
  fs::remove_all("/tmp" + s.dir());
}

}  // namespace
