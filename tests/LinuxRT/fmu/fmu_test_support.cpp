/*
 * Does the file, archive and process work behind the FMU tests. Packed units are copied into a
 * scratch folder that lives as long as its object, or their staged trees are read into entry lists
 * that a test can alter and write back as a new zip. Code that may end its process runs in a
 * forked child whose output and exit status come back as a value.
 */
#include "fmu_test_support.hpp"

#include "fake_services.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;

namespace orvel_fmu_test {

std::string units_dir() { return FMU_UNITS_DIR; }

// The underscore after the pid keeps process 12 from matching a folder of process 123. An
// unreadable /tmp gives an empty list.
std::vector<std::string> unpack_dirs_of(pid_t pid) {
  const std::string prefix = "orvel_unit_" + std::to_string(pid) + "_";
  std::vector<std::string> dirs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/tmp", ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) dirs.push_back(e.path().string());
  return dirs;
}

Scratch::Scratch() {
  char templ[] = "/tmp/orvel_fmu_XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
  if (mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = templ;
}

Scratch::~Scratch() {
  std::error_code ec;
  // The error_code overload does not throw on a failed removal, which would end the program from a
  // destructor.
  fs::remove_all(dir_, ec);
}

std::string Scratch::stage(const std::string& unit, const std::string& path) const {
  const std::string target = path.empty() || path[0] == '/' ? path : file(path);
  fs::create_directories(fs::path(target).parent_path());
  fs::copy_file(units_dir() + "/" + unit + ".fmu", target, fs::copy_options::overwrite_existing);
  return target;
}

void write_zip(const std::string& path, const std::vector<ZipEntry>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
    throw std::runtime_error("cannot write " + path);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_perm(entry, e.kind == ZipEntry::Directory ? 0755 : 0644);
    switch (e.kind) {
      case ZipEntry::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The size goes into the entry before its header is written; the data follows the header.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        break;
      case ZipEntry::Directory: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case ZipEntry::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.data.c_str());
        break;
    }
    archive_write_header(a, entry);
    if (e.kind == ZipEntry::File) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

std::vector<ZipEntry> unit_entries(const std::string& unit) {
  std::vector<ZipEntry> entries;
  const fs::path root = units_dir() + "/" + unit + ".d";
  for (const auto& p : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(p.path(), root).string();
    // Names are relative to the staged tree, and a folder's name ends in a slash, as zip archives
    // mark folders.
    if (p.is_directory()) entries.push_back({ZipEntry::Directory, name + "/", ""});
    else entries.push_back({ZipEntry::File, name, read_file(p.path().string())});
  }
  return entries;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, just like an empty one.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

ChildResult run_child(void (*body)(void*), void* arg) {
  ChildResult result;
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) return result;
  // Text still buffered here would be copied by fork and printed a second time by the child.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fd[0]);
    dup2(pipe_fd[1], STDOUT_FILENO);
    close(pipe_fd[1]);
#if defined(__SANITIZE_ADDRESS__)
    // The code under test ends the process on purpose, holding what it
    // allocated; that is not a leak.
    __lsan_disable();
#endif
    body(arg);
    orvel_test::exit_if_stopped();  // the child stands for the model program
    // exit flushes stdio, so what the body printed still reaches the pipe.
    std::exit(0);
  }
  // While the parent holds a write end, the read loop below would never see end of file.
  close(pipe_fd[1]);
  result.pid = pid;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0) result.out.append(buf, static_cast<size_t>(n));
  close(pipe_fd[0]);
  int status = 0;
  // Waiting comes after reading, since a child that fills the pipe blocks until it is drained. A
  // child killed by a signal leaves exited false and status -1.
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exited = true;
    result.status = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace orvel_fmu_test
