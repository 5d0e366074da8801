// orvel-pack-fmu: writes an FMI 2.0 unit archive (a zip file) with
// libarchive: the model description at its root, the library under
// binaries/linux64/, and optional resources.
//
//   orvel-pack-fmu OUT.fmu DESCRIPTION.xml LIBRARY.so [RESOURCE...]
//
// Every input must be a regular file and every resource name unique; the
// archive is written beside OUT under a name of its own and renamed over
// OUT only when complete, so a refused or failed run leaves nothing behind.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* error_of(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : std::strerror(errno);
}

struct Entry {
  std::string source, name;
  int mode;
};

// Why a source cannot go into the archive, or "" when it can.
std::string unusable(const std::string& source) {
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  return "";
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool add(archive* a, const Entry& e) {
  Descriptor in{::open(e.source.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st {};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::cerr << "orvel-pack-fmu: cannot read " << e.source << ": "
              << (in.fd < 0 ? std::strerror(errno) : "it is not a regular file") << "\n";
    return false;
  }
  std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                      archive_entry_free);
  archive_entry_set_pathname(entry.get(), e.name.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), e.mode);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(st.st_size));
  if (archive_write_header(a, entry.get()) != ARCHIVE_OK) {
    std::cerr << "orvel-pack-fmu: cannot add " << e.name << ": " << error_of(a) << "\n";
    return false;
  }
  // Copied in pieces of a fixed size, exactly as many bytes as the header said.
  std::vector<char> buffer(1 << 16);
  off_t left = st.st_size;
  while (left > 0) {
    const ssize_t n = ::read(in.fd, buffer.data(),
                             static_cast<std::size_t>(std::min<off_t>(left, buffer.size())));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::cerr << "orvel-pack-fmu: cannot read " << e.source << ": "
                << (n < 0 ? std::strerror(errno) : "it became shorter while being packed") << "\n";
      return false;
    }
    if (archive_write_data(a, buffer.data(), static_cast<std::size_t>(n)) != n) {
      std::cerr << "orvel-pack-fmu: cannot add " << e.name << ": " << error_of(a) << "\n";
      return false;
    }
    left -= n;
  }
  return true;
}

// The entries of the archive, or an empty list after saying what is wrong.
std::vector<Entry> entries(int argc, char** argv) {
  std::vector<Entry> list = {
      {argv[2], "modelDescription.xml", 0644},
      {argv[3], "binaries/linux64/" + fs::path(argv[3]).filename().string(), 0755}};
  std::map<std::string, std::string> resources;  // name in the archive -> source
  for (int i = 4; i < argc; ++i) {
    const std::string name = fs::path(argv[i]).filename().string();
    if (name.empty() || name == "." || name == "..") {
      std::cerr << "orvel-pack-fmu: resource " << argv[i] << " does not name a file\n";
      return {};
    }
    if (const auto [at, fresh] = resources.emplace(name, argv[i]); !fresh) {
      std::cerr << "orvel-pack-fmu: resources " << at->second << " and " << argv[i]
                << " would both be resources/" << name << "\n";
      return {};
    }
    list.push_back({argv[i], "resources/" + name, 0644});
  }
  bool ok = true;
  for (const Entry& e : list) {
    if (const std::string why = unusable(e.source); !why.empty()) {
      std::cerr << "orvel-pack-fmu: cannot pack " << e.source << ": " << why << "\n";
      ok = false;
    }
  }
  if (!ok) list.clear();
  return list;
}

int pack(int argc, char** argv) {
  const std::string out = argv[1];
  std::error_code ec;
  if (fs::is_directory(out, ec)) {
    std::cerr << "orvel-pack-fmu: cannot write " << out << ": it is a directory\n";
    return 1;
  }
  const std::vector<Entry> list = entries(argc, argv);
  if (list.empty()) return 1;

  std::string tmp = out + ".XXXXXX";
  Descriptor fd{::mkstemp(tmp.data())};
  if (fd.fd < 0) {
    std::cerr << "orvel-pack-fmu: cannot write beside " << out << ": " << std::strerror(errno)
              << "\n";
    return 1;
  }
  // Removes the unfinished archive on every way out but success.
  struct Unfinished {
    std::string path;
    ~Unfinished() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } unfinished{tmp};
  // mkstemp makes it private: the archive gets the mode a new file would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd.fd, 0666 & ~mask);

  std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(),
                                                            archive_write_free);
  if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
      archive_write_open_fd(a.get(), fd.fd) != ARCHIVE_OK) {
    std::cerr << "orvel-pack-fmu: cannot write " << tmp << ": " << error_of(a.get()) << "\n";
    return 1;
  }
  for (const Entry& e : list)
    if (!add(a.get(), e)) return 1;
  if (archive_write_close(a.get()) != ARCHIVE_OK || ::fsync(fd.fd) != 0) {
    std::cerr << "orvel-pack-fmu: cannot write " << tmp << ": " << error_of(a.get()) << "\n";
    return 1;
  }
  if (::rename(tmp.c_str(), out.c_str()) != 0) {  // never a half-written unit under its name
    std::cerr << "orvel-pack-fmu: cannot write " << out << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  unfinished.path.clear();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: orvel-pack-fmu OUT.fmu DESCRIPTION.xml LIBRARY.so [RESOURCE...]\n";
    return 2;
  }
  try {
    return pack(argc, argv);
  } catch (const std::exception& e) {  // out of memory, above all
    std::cerr << "orvel-pack-fmu: " << e.what() << "\n";
    return 1;
  }
}
