// Helpers for the FMU tests: private scratch folders, copies of the packed
// test units under chosen names, hand-made zip archives, and a child process
// that runs code which may end the process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orvel_fmu_test {

// Folder of the packed test units (<name>.fmu, staged trees in <name>.d/).
std::string units_dir();

// The unpack directories that process `pid` has below /tmp now
// (/tmp/orvel_unit_<pid>_XXXXXX).
std::vector<std::string> unpack_dirs_of(pid_t pid);

// A fresh folder below /tmp, removed with everything the tests put there.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& dir() const { return dir_; }
  // Copies units_dir()/<unit>.fmu to `path` (relative paths below dir()).
  std::string stage(const std::string& unit, const std::string& path) const;
  std::string file(const std::string& path) const { return dir_ + "/" + path; }

 private:
  std::string dir_;
};

struct ZipEntry {
  enum Kind { File, Directory, Symlink } kind;
  std::string name;
  std::string data;  // contents of a file, target of a link
};
void write_zip(const std::string& path, const std::vector<ZipEntry>& entries);

// The entries of a packed test unit, for archives made from a good one.
std::vector<ZipEntry> unit_entries(const std::string& unit);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool exists(const std::string& path);  // without following a final link

struct ChildResult {
  bool exited = false;
  int status = -1;  // exit status when exited
  pid_t pid = -1;
  std::string out;  // what the child wrote to standard output
};
// Runs `body` in a forked child with standard output captured; a body that
// returns ends the child with status 0.
template <class F>
ChildResult run_in_child(F body);

ChildResult run_child(void (*body)(void*), void* arg);

template <class F>
ChildResult run_in_child(F body) {
  return run_child([](void* p) { (*static_cast<F*>(p))(); }, &body);
}

}  // namespace orvel_fmu_test
