// orvel-pack-fmu as a build runs it: the archive holds exactly the files
// given under their FMI names, and every input it cannot pack is refused with
// a message, leaving the directory as it was.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "subprocess.hpp"
#include "temp_working_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the packer as a child process among freshly made input files and judges it by exit status,
// stderr and the directory it leaves. PackFmu makes the inputs for each test, pack starts the
// program, entries_of reads a finished archive back, and listing takes the names before and after
// a run that must fail. The relative names resolve in the fixture's temporary directory, so its
// member dir has to exist before SetUp writes.
void write(const fs::path& p, const std::string& text) {
  // The temporary stream is destroyed at the end of the statement, so the text is flushed and the
  // file closed before a child process reads it.
  std::ofstream(p, std::ios::binary) << text;
}

// Directories and special files are listed too, by path relative to dir: sub and sub/r1.txt are
// two names. Contents are not compared.
std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(e.path(), dir).string());
  return names;
}

// Entry name -> content, read back with libarchive.
std::map<std::string, std::string> entries_of(const std::string& archive_path) {
  std::map<std::string, std::string> out;
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  EXPECT_EQ(archive_read_open_filename(a, archive_path.c_str(), 4096), ARCHIVE_OK);
  archive_entry* e = nullptr;
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    std::string data(static_cast<std::size_t>(archive_entry_size(e)), '\0');
    // The read must deliver exactly the size the entry's header declares; a short read or an error
    // code differs from it.
    EXPECT_EQ(archive_read_data(a, data.data(), data.size()), static_cast<la_ssize_t>(data.size()));
    // emplace refuses a name already present, which a plain assignment would overwrite unseen.
    EXPECT_TRUE(out.emplace(archive_entry_pathname(e), data).second) << "entry named twice";
  }
  archive_read_free(a);
  return out;
}

class PackFmu : public ::testing::Test {
 protected:
  void SetUp() override {
    write("d.xml", "<fmiModelDescription/>\n");
    // The literal is split after \x7f because E is a hexadecimal digit and would be taken into the
    // escape. The length 6 is given because the text holds a NUL, at which construction from the
    // pointer alone would stop.
    write("u.so", std::string("\x7f"
                              "ELF\0\1",
                              6));
    fs::create_directories("sub");
    write("r1.txt", "first");
    write("sub/r1.txt", "second");
    write("sub/r2.txt", "third");
    fs::create_directory("a_directory");
    // Opening a fifo for reading blocks until a writer comes, so the packer has to refuse it by
    // its type instead of trying to read it.
    ASSERT_EQ(::mkfifo("a_fifo", 0600), 0);
  }
  orvel_test::ProgramResult pack(std::vector<std::string> args) {
    args.insert(args.begin(), PACK_FMU);
    return orvel_test::run_program(args);
  }
  orvel_test::TempWorkingDir dir;
};

TEST_F(PackFmu, TheArchiveHoldsTheFilesUnderTheirUnitNames) {
  const auto r = pack({"u.fmu", "d.xml", "u.so", "r1.txt", "sub/r2.txt"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::map<std::string, std::string> expected = {
      {"modelDescription.xml", "<fmiModelDescription/>\n"},
      {"binaries/linux64/u.so", std::string("\x7f"
                                            "ELF\0\1",
                                            6)},
      {"resources/r1.txt", "first"},
      {"resources/r2.txt", "third"}};
  EXPECT_EQ(entries_of("u.fmu"), expected);
  // Packing again replaces the archive and leaves nothing else.
  ASSERT_EQ(pack({"u.fmu", "d.xml", "u.so"}).exit_status, 0);
  // Two entries, not four: the resources of the first archive are not carried over.
  EXPECT_EQ(entries_of("u.fmu").size(), 2u);
  const auto files = listing(".");
  EXPECT_EQ(files.count("u.fmu"), 1u);
  for (const std::string& f : files) EXPECT_EQ(f.find("u.fmu."), std::string::npos) << f;
}

struct Refusal {
  std::vector<std::string> args;
  std::string message;
};

TEST_F(PackFmu, InputsItCannotPackAreRefusedAndNothingIsLeftBehind) {
  // Any text will do here, since a refused run must leave these bytes untouched.
  write("u.fmu", "the previous archive");
  const std::vector<Refusal> cases = {
      {{"u.fmu", "a_directory", "u.so"},
       "orvel-pack-fmu: cannot pack a_directory: it is a directory\n"},
      {{"u.fmu", "d.xml", "a_directory"},
       "orvel-pack-fmu: cannot pack a_directory: it is a directory\n"},
      {{"u.fmu", "d.xml", "u.so", "a_directory"},
       "orvel-pack-fmu: cannot pack a_directory: it is a directory\n"},
      {{"u.fmu", "d.xml", "u.so", "/dev/zero"},
       "orvel-pack-fmu: cannot pack /dev/zero: it is not a regular file\n"},
      {{"u.fmu", "d.xml", "u.so", "a_fifo"},
       "orvel-pack-fmu: cannot pack a_fifo: it is not a regular file\n"},
      {{"u.fmu", "missing.xml", "u.so"},
       "orvel-pack-fmu: cannot pack missing.xml: No such file or directory\n"},
      {{"u.fmu", "d.xml", "u.so", "r1.txt", "sub/r1.txt"},
       "orvel-pack-fmu: resources r1.txt and sub/r1.txt would both be resources/r1.txt\n"},
      {{"u.fmu", "d.xml", "u.so", ".."}, "orvel-pack-fmu: resource .. does not name a file\n"},
      {{"u.fmu", "d.xml", "u.so", "sub/"}, "orvel-pack-fmu: resource sub/ does not name a file\n"},
      {{"a_directory", "d.xml", "u.so"},
       "orvel-pack-fmu: cannot write a_directory: it is a directory\n"},
      {{"no_such_dir/u.fmu", "d.xml", "u.so"},
       "orvel-pack-fmu: cannot write beside no_such_dir/u.fmu: No such file or directory\n"}};
  const std::set<std::string> before = listing(".");
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    const auto r = pack(c.args);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(listing("."), before);
    std::ifstream previous("u.fmu");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(previous), {}), "the previous archive");
  }
  // A wrong number of arguments has its own exit status, 2, apart from the 1 of a refused input.
  EXPECT_EQ(pack({"u.fmu", "d.xml"}).exit_status, 2);  // usage
}

// A file the user may not read is found only while packing: the archive
// begun is removed again. Run as an unprivileged user, as builds run it.
TEST_F(PackFmu, AnUnreadableInputFailsThePackingAndLeavesNothingBehind) {
  write("secret.txt", "not for nobody");
  fs::permissions("secret.txt", fs::perms::none);
  fs::permissions(".", fs::perms::all);  // the unprivileged user writes here
  std::vector<std::string> args = {PACK_FMU, "u.fmu", "d.xml", "u.so", "secret.txt"};
  // Root reads a file whatever its mode, so the refusal would not occur; setpriv drops to uid
  // 65534 and then executes the packer in its place.
  if (::geteuid() == 0)
    args.insert(args.begin(),
                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  const std::set<std::string> before = listing(".");
  const auto r = orvel_test::run_program(args);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "orvel-pack-fmu: cannot read secret.txt: Permission denied\n");
  EXPECT_EQ(listing("."), before);
}

}  // namespace
