// Unpacking and loading of FMU archives: derived paths, what extraction may
// write, the private temporary directory, both binding passes and every way
// loading ends the run.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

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

extern "C" int orvel_fmu_record_layout_is_as_declared(void);

namespace {

namespace fs = std::filesystem;
using orvel_fmu_test::exists;
using orvel_fmu_test::read_file;
using orvel_fmu_test::run_in_child;
using orvel_fmu_test::Scratch;
using orvel_fmu_test::unpack_dir;
using orvel_fmu_test::write_file;
using orvel_fmu_test::write_zip;
using orvel_fmu_test::ZipEntry;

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

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string library_path(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return "";
  return map->l_name;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

void unload(FMU& fmu, const char* path) {
  dlclose(fmu.dllHandle);
  freeModelDescription(fmu.modelDescription);
  deleteUnzippedFiles(path);
}

TEST(CHeaders, RecordLayoutSeenFromC) { EXPECT_EQ(orvel_fmu_record_layout_is_as_declared(), 1); }

struct PathCase {
  const char* name;
  const char* fmu;
  const char* location;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
class ResourceLocation : public testing::TestWithParam<PathCase> {};

TEST_P(ResourceLocation, IsFileUrlOfTheUnpackDirectory) {
  char* location = getTempResourcesLocation(GetParam().fmu);
  ASSERT_NE(location, nullptr);
  EXPECT_STREQ(location, GetParam().location);
  std::free(location);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceLocation,
    testing::Values(PathCase{"Relative", "motor.fmu", "file:////tmp/motor/resources/"},
                    PathCase{"Absolute", "/home/u/motor.fmu", "file:////tmp//home/u/motor/resources/"},
                    PathCase{"ShellCharacters", "a b;$(x)'.fmu", "file:////tmp/a b;$(x)'/resources/"},
                    PathCase{"Nested", "dir/sub/unit.fmu", "file:////tmp/dir/sub/unit/resources/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadFMU, RelativePathUnpacksIntoTmpBindsAllEntriesAndIsRemovedAgain) {
  Scratch s;
  const std::string name = s.short_name();
  s.stage("feedthrough", name);
  const std::string t = unpack_dir(name);
  const auto cwd = fs::current_path();
  fs::current_path(s.dir());
  FMU fmu{};
  loadFMU(&fmu, name.c_str());
  fs::current_path(cwd);

  EXPECT_TRUE(exists(t + "/modelDescription.xml"));
  EXPECT_EQ(mode_of(t), 0700u);
  EXPECT_EQ(library_path(fmu.dllHandle), t + "/binaries/linux64/feedthrough.so");
  ASSERT_NE(fmu.modelDescription, nullptr);
  EXPECT_STREQ(getAttributeValue(reinterpret_cast<Element*>(fmu.modelDescription), att_guid),
               "{6f1c2f43-0000-4000-8000-feedf00d0001}");
  for (int k = 0; k < 34; ++k)
    EXPECT_EQ(entries(fmu)[k], dlsym(fmu.dllHandle, (std::string("fmi2") + kNames[k]).c_str()))
        << kNames[k];
  for (int k = 34; k < 44; ++k) EXPECT_EQ(entries(fmu)[k], nullptr) << "model-exchange entry " << k;
  EXPECT_STREQ(fmu.getVersion(), "2.0");

  fs::current_path(s.dir());
  unload(fmu, name.c_str());
  fs::current_path(cwd);
  EXPECT_FALSE(exists(t));
  EXPECT_TRUE(exists(s.file(name)));  // the archive itself stays
}

TEST(LoadFMU, PathWithBlankAndSemicolonIsUnpackedToAndRemovedFromExactlyItsDirectory) {
  Scratch s;
  const std::string path = s.stage("feedthrough", "odd dir/a b;c.fmu");
  const std::string t = unpack_dir(path);
  const std::string parent = "/tmp" + s.dir() + "/odd dir";
  FMU fmu{};
  loadFMU(&fmu, path.c_str());
  EXPECT_TRUE(exists(t + "/binaries/linux64/feedthrough.so"));
  EXPECT_EQ(mode_of("/tmp" + s.dir()), 0700u);  // created for us alone
  EXPECT_EQ(mode_of(parent), 0700u);
  // Neighbours whose names a split at the blank or the semicolon would hit.
  fs::create_directories(parent + "/a b");
  fs::create_directories(parent + "/a");
  write_file(parent + "/keep.txt", "keep");
  unload(fmu, path.c_str());
  EXPECT_FALSE(exists(t));
  EXPECT_TRUE(exists(parent + "/a b"));
  EXPECT_TRUE(exists(parent + "/a"));
  EXPECT_EQ(read_file(parent + "/keep.txt"), "keep");
  EXPECT_TRUE(exists(path));
}

TEST(LoadFMU, WhatAnEarlierRunLeftIsReplaced) {
  Scratch s;
  const std::string path = s.stage("feedthrough", "unit.fmu");
  const std::string t = unpack_dir(path);
  fs::create_directories(t + "/binaries");
  write_file(t + "/modelDescription.xml", "left over");
  write_file(t + "/stale.txt", "left over");
  FMU fmu{};
  loadFMU(&fmu, path.c_str());
  EXPECT_NE(fmu.modelDescription, nullptr);
  EXPECT_FALSE(exists(t + "/stale.txt"));
  unload(fmu, path.c_str());
}

TEST(LoadFMU, ReleaseCandidateNamesAreBoundInASecondPassAfterTheWarnings) {
  Scratch s;
  const std::string path = s.stage("rc_names", "rc.fmu");
  const std::string lib = unpack_dir(path) + "/binaries/linux64/rc_names.so";
  FMU fmu{};
  testing::internal::CaptureStdout();
  loadFMU(&fmu, path.c_str());
  std::fflush(stdout);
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
  for (int k = 0; k < 34; ++k)
    EXPECT_EQ(entries(fmu)[k], dlsym(fmu.dllHandle, (std::string("fmi") + kNames[k]).c_str()))
        << kNames[k];
  unload(fmu, path.c_str());
}

TEST(LoadFMU, OneMissingNameIsReportedWithoutASecondPassAndEndsTheRun) {
  Scratch s;
  const std::string path = s.stage("no_string_status", "nss.fmu");
  auto r = run_in_child([&] {
    FMU fmu{};
    loadFMU(&fmu, path.c_str());
  });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  const auto out = lines(r.out);
  ASSERT_EQ(out.size(), 2u) << r.out;
  EXPECT_EQ(out[0].rfind("Error was: ", 0), 0u);
  EXPECT_NE(out[0].find("fmi2GetStringStatus"), std::string::npos);
  EXPECT_EQ(out[1], "warning: Function fmi2GetStringStatus not found in dll");
}

TEST(GetAdr, AFoundSymbolLeavesTheFlagAloneAMissingOneClearsItWithTwoLines) {
  const std::string lib = orvel_fmu_test::units_dir() + "/feedthrough.d/binaries/linux64/feedthrough.so";
  void* self = dlopen(lib.c_str(), RTLD_LAZY);
  ASSERT_NE(self, nullptr) << dlerror();
  int success = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(getAdr(&success, self, "fmi2DoStep"), dlsym(self, "fmi2DoStep"));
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
  std::string path;     // FMU path handed to loadFMU (relative ones from run_dir)
  std::string run_dir;  // working directory of the child, when not empty
};
struct FailureCase {
  const char* name;
  std::function<Staged(Scratch&)> setup;
  // Checks on the output and on the file system after the child ended.
  std::function<void(const Scratch&, const Staged&, const std::string& out)> check;
  bool needs_root = false;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class LoadFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(LoadFailure, EndsTheRunWithStatusOne) {
  const auto& c = GetParam();
  if (c.needs_root && geteuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
  Scratch s;
  const Staged setup = c.setup(s);
  auto r = run_in_child([&] {
    if (!setup.run_dir.empty() && chdir(setup.run_dir.c_str()) != 0) std::exit(99);
    FMU fmu{};
    loadFMU(&fmu, setup.path.c_str());
  });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1) << r.out;
  c.check(s, setup, r.out);
}

std::function<Staged(Scratch&)> archive_of(std::vector<ZipEntry> entries) {
  return [entries](Scratch& s) {
    Staged st{s.file("unit.fmu"), ""};
    write_zip(st.path, entries);
    return st;
  };
}

std::vector<ZipEntry> with_description(const std::string& unit, const std::string& xml) {
  auto e = orvel_fmu_test::unit_entries(unit);
  for (auto& entry : e)
    if (entry.name == "modelDescription.xml") entry.data = xml;
  return e;
}

std::string feedthrough_with_identifier(const std::string& id) {
  std::string xml = read_file(orvel_fmu_test::units_dir() + "/feedthrough.d/modelDescription.xml");
  const std::string from = "modelIdentifier=\"feedthrough\"";
  xml.replace(xml.find(from), from.size(), "modelIdentifier=\"" + id + "\"");
  return xml;
}

auto starts_with(std::string prefix) {
  return [prefix](const Scratch&, const Staged& st, const std::string& out) {
    std::string expected = prefix;
    const auto at = expected.find("<P>");
    if (at != std::string::npos) expected.replace(at, 3, st.path);
    EXPECT_EQ(out.rfind(expected, 0), 0u) << out;
  };
}

// A good entry first, so that extraction had begun when the bad one came.
auto nothing_outside(std::string outside) {
  return [outside](const Scratch& s, const Staged& st, const std::string& out) {
    EXPECT_EQ(out.rfind("error: could not unpack " + st.path + ": entry ", 0), 0u) << out;
    EXPECT_TRUE(exists(unpack_dir(st.path) + "/modelDescription.xml"));
    const std::string target = outside.empty() || outside[0] == '/' ? outside : "/tmp" + s.dir() + "/" + outside;
    EXPECT_FALSE(exists(target)) << target;
  };
}

std::string plant_dir(const std::string& path) {
  fs::create_directories(path);
  return path;
}

const std::string kGood = "<P>";

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailure,
    testing::Values(
        FailureCase{"MissingArchive", [](Scratch& s) { return Staged{s.file("none.fmu"), ""}; },
                    starts_with("error: could not unpack <P>: ")},
        FailureCase{"NotAnArchive",
                    [](Scratch& s) {
                      write_file(s.file("text.fmu"), "just some text, not a zip archive\n");
                      return Staged{s.file("text.fmu"), ""};
                    },
                    starts_with("error: could not unpack <P>: ")},
        FailureCase{"TruncatedArchive",
                    [](Scratch& s) {
                      const std::string whole = read_file(orvel_fmu_test::units_dir() + "/feedthrough.fmu");
                      write_file(s.file("cut.fmu"), whole.substr(0, whole.size() / 2));
                      return Staged{s.file("cut.fmu"), ""};
                    },
                    starts_with("error: could not unpack <P>: ")},
        FailureCase{"DotDotEntry",
                    archive_of({{ZipEntry::File, "modelDescription.xml", "x"},
                                {ZipEntry::File, "../escaped.txt", "x"}}),
                    nothing_outside("escaped.txt")},
        FailureCase{"DotDotInsideEntry",
                    archive_of({{ZipEntry::File, "modelDescription.xml", "x"},
                                {ZipEntry::File, "binaries/../../escaped.txt", "x"}}),
                    nothing_outside("escaped.txt")},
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
                                {ZipEntry::File, "out/escaped.txt", "x"}}),
                    nothing_outside("escaped.txt")},
        FailureCase{"WriteError",
                    archive_of({{ZipEntry::File, "modelDescription.xml", "x"},
                                {ZipEntry::File, "resources/" + std::string(300, 'n'), "x"}}),
                    starts_with("error: could not unpack <P>: entry resources/nnn")},
        FailureCase{"NoDescriptionButOneLeftFromAnEarlierRun",
                    [](Scratch& s) {
                      Staged st{s.file("unit.fmu"), ""};
                      auto e = orvel_fmu_test::unit_entries("feedthrough");
                      std::erase_if(e, [](const ZipEntry& z) { return z.name == "modelDescription.xml"; });
                      write_zip(st.path, e);
                      fs::create_directories(unpack_dir(st.path));
                      fs::copy_file(orvel_fmu_test::units_dir() + "/feedthrough.d/modelDescription.xml",
                                    unpack_dir(st.path) + "/modelDescription.xml");
                      return st;
                    },
                    starts_with("Cannot read model description ")},
        FailureCase{"InvalidDescription", archive_of(with_description("feedthrough", "<fmi")),
                    starts_with("Invalid model description ")},
        FailureCase{"NoCoSimulation",
                    [](Scratch& s) { return Staged{s.stage("no_cosim", "me.fmu"), ""}; },
                    [](const Scratch&, const Staged&, const std::string& out) { EXPECT_EQ(out, ""); }},
        FailureCase{"LibraryMissing",
                    archive_of(with_description("feedthrough", feedthrough_with_identifier("absent"))),
                    [](const Scratch&, const Staged& st, const std::string& out) {
                      const auto l = lines(out);
                      ASSERT_EQ(l.size(), 2u) << out;
                      EXPECT_EQ(l[0].rfind("The error was: ", 0), 0u);
                      EXPECT_EQ(l[1], "error: Could not load " + unpack_dir(st.path) +
                                          "/binaries/linux64/absent.so");
                    }},
        FailureCase{"IdentifierThatIsAPath",
                    archive_of(with_description("feedthrough", feedthrough_with_identifier("../../feedthrough"))),
                    [](const Scratch&, const Staged&, const std::string& out) {
                      EXPECT_EQ(out, "error: modelIdentifier ../../feedthrough is not a file name\n");
                    }},
        FailureCase{"EmptyStem",
                    [](Scratch& s) {
                      s.stage("feedthrough", ".fmu");
                      return Staged{".fmu", s.dir()};
                    },
                    starts_with("error: FMU path /tmp/ gives no directory below /tmp\n")},
        FailureCase{"PathThatClimbsOutOfTmp",
                    [](Scratch& s) {
                      s.stage("feedthrough", "up.fmu");
                      return Staged{"../" + s.short_name(), s.dir()};
                    },
                    starts_with("error: FMU path /tmp/../")},
        FailureCase{"DirectoryIsALink",
                    [](Scratch& s) {
                      Staged st{s.stage("feedthrough", "unit.fmu"), ""};
                      fs::create_directories("/tmp" + s.dir());
                      fs::create_directory_symlink(plant_dir(s.file("elsewhere")), unpack_dir(st.path));
                      return st;
                    },
                    [](const Scratch& s, const Staged& st, const std::string& out) {
                      EXPECT_EQ(out, "error: /tmp" + st.path.substr(0, st.path.size() - 4) +
                                         " is a symbolic link; the FMU is not unpacked there\n");
                      EXPECT_TRUE(fs::is_empty(s.file("elsewhere")));
                    }},
        FailureCase{"PartOfTheDirectoryIsALink",
                    [](Scratch& s) {
                      Staged st{s.stage("feedthrough", "sub/unit.fmu"), ""};
                      fs::create_directories("/tmp" + s.dir());
                      fs::create_directory_symlink(plant_dir(s.file("elsewhere")), "/tmp" + s.dir() + "/sub");
                      return st;
                    },
                    [](const Scratch& s, const Staged&, const std::string& out) {
                      EXPECT_EQ(out, "error: /tmp" + s.dir() +
                                         "/sub is a symbolic link; the FMU is not unpacked there\n");
                      EXPECT_TRUE(fs::is_empty(s.file("elsewhere")));
                    }},
        FailureCase{"DirectoryIsAFile",
                    [](Scratch& s) {
                      Staged st{s.stage("feedthrough", "unit.fmu"), ""};
                      fs::create_directories("/tmp" + s.dir());
                      write_file(unpack_dir(st.path), "planted");
                      return st;
                    },
                    [](const Scratch&, const Staged& st, const std::string& out) {
                      EXPECT_NE(out.find("is not a directory"), std::string::npos) << out;
                      EXPECT_EQ(read_file(unpack_dir(st.path)), "planted");
                    }},
        FailureCase{"DirectoryOfAnotherUser",
                    [](Scratch& s) {
                      Staged st{s.stage("feedthrough", "unit.fmu"), ""};
                      const std::string t = plant_dir(unpack_dir(st.path));
                      write_file(t + "/modelDescription.xml", "theirs");
                      if (chown(t.c_str(), 4242, 4242) != 0) std::abort();
                      return st;
                    },
                    [](const Scratch&, const Staged& st, const std::string& out) {
                      EXPECT_EQ(out, "error: /tmp" + st.path.substr(0, st.path.size() - 4) +
                                         " belongs to another user; the FMU is not unpacked there\n");
                      EXPECT_EQ(read_file(unpack_dir(st.path) + "/modelDescription.xml"), "theirs");
                    },
                    true},
        FailureCase{"PartOfTheDirectoryOfAnotherUser",
                    [](Scratch& s) {
                      Staged st{s.stage("feedthrough", "sub/unit.fmu"), ""};
                      const std::string part = plant_dir("/tmp" + s.dir() + "/sub");
                      if (chown(part.c_str(), 4242, 4242) != 0) std::abort();
                      return st;
                    },
                    [](const Scratch& s, const Staged& st, const std::string& out) {
                      EXPECT_EQ(out, "error: /tmp" + s.dir() +
                                         "/sub belongs to another user; the FMU is not unpacked there\n");
                      EXPECT_FALSE(exists(unpack_dir(st.path)));
                    },
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- removal ---------------------------------------------------------------

TEST(DeleteUnzippedFiles, LeavesWhatIsNotOursOrNotBelowTmpAlone) {
  Scratch s;
  const std::string target = plant_dir(s.file("target"));
  write_file(target + "/precious.txt", "keep");
  fs::create_directories("/tmp" + s.dir());

  // T itself a link: the link may go, what it points at stays.
  const std::string linked = s.file("linked.fmu");
  fs::create_directory_symlink(target, unpack_dir(linked));
  deleteUnzippedFiles(linked.c_str());
  EXPECT_EQ(read_file(target + "/precious.txt"), "keep");

  // A part of T a link.
  fs::create_directory_symlink(target, "/tmp" + s.dir() + "/via");
  plant_dir(target + "/precious");  // what T .../via/precious would reach
  deleteUnzippedFiles(s.file("via/precious.fmu").c_str());
  EXPECT_TRUE(exists(target + "/precious"));

  // A ".." that would take the removal out of the derived directory.
  const std::string mine = plant_dir("/tmp/" + s.short_name().substr(0, s.short_name().size() - 4));
  deleteUnzippedFiles(("../tmp/" + s.short_name()).c_str());
  EXPECT_TRUE(exists(mine));
  deleteUnzippedFiles(s.short_name().c_str());
  EXPECT_FALSE(exists(mine));

  if (geteuid() == 0) {
    const std::string theirs = plant_dir(unpack_dir(s.file("theirs.fmu")));
    ASSERT_EQ(chown(theirs.c_str(), 4242, 4242), 0);
    deleteUnzippedFiles(s.file("theirs.fmu").c_str());
    EXPECT_TRUE(exists(theirs));
  }
}

}  // namespace
