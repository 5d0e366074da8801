// Unpacking an FMU archive into a directory private to the run, parsing its
// description and binding the entries of its shared library.
#include "fmu_fun.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What an archive may unpack unless the environment raises it: far above
// any unit seen in practice, far below what fills a disk or a directory.
constexpr std::uint64_t kDefaultMaxBytes = 1024ull * 1024 * 1024;  // 1 GiB
constexpr std::uint64_t kDefaultMaxEntries = 10000;
const char kMaxBytesVariable[] = "ORVEL_FMU_MAX_UNPACKED_BYTES";
const char kMaxEntriesVariable[] = "ORVEL_FMU_MAX_ENTRIES";

// A failure of loading, with the message to print; the caller removes the
// directory first, so that a refused unit leaves nothing behind.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

// ---- the directories of this run -------------------------------------------

// One unpacked unit: the record it was loaded into, the archive path as the
// caller gave it, and the directory made for it.
struct Unpacked {
  const FMU* fmu;
  std::string path;
  std::string dir;
  pid_t owner;  // a forked child inherits the list but owns none of it
};

std::mutex registry_lock;
// A list, so that the directory texts handed out stay where they are while
// other units come and go. Never freed: used at exit.
std::list<Unpacked>* registry = nullptr;

void remove_tree(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);  // links are removed, never followed
}

// A process that ends with a unit still loaded (one abandoned while it
// instantiated, a program that never ends its blocks) still removes what it
// unpacked.
void remove_all_at_exit() {
  std::lock_guard<std::mutex> hold(registry_lock);
  if (registry == nullptr) return;
  for (const auto& u : *registry)
    if (u.owner == getpid()) remove_tree(u.dir);
  registry->clear();
}

void remember(const FMU* fmu, const std::string& path, const std::string& dir) {
  std::lock_guard<std::mutex> hold(registry_lock);
  if (registry == nullptr) {
    registry = new std::list<Unpacked>;
    std::atexit(remove_all_at_exit);
  }
  registry->push_back({fmu, path, dir, getpid()});
}

// The latest unit of this process that matches, or null.
template <class Match>
const Unpacked* find(Match match) {
  if (registry == nullptr) return nullptr;
  for (auto it = registry->rbegin(); it != registry->rend(); ++it)
    if (it->owner == getpid() && match(*it)) return &*it;
  return nullptr;
}

template <class Match>
void forget_and_remove(Match match) {
  std::lock_guard<std::mutex> hold(registry_lock);
  const Unpacked* u = find(match);
  if (u == nullptr) return;
  remove_tree(u->dir);
  registry->remove_if([u](const Unpacked& x) { return &x == u; });
}

// A fresh directory below /tmp that only this run knows and only this user
// may enter (mkdtemp makes it 0700). The pid in its name tells whose it is.
std::string make_private_directory() {
  std::string templ = format("/tmp/orvel_unit_%ld_XXXXXX", static_cast<long>(getpid()));
  if (mkdtemp(templ.data()) == nullptr)
    throw LoadError(format("error: could not create a directory below /tmp: %s\n", std::strerror(errno)));
  return templ;
}

// ---- extraction --------------------------------------------------------------

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    at = slash + 1;
  }
  return parts;
}

// A relative path that stays below the directory it is resolved in.
bool staysInside(const char* path) {
  if (path == nullptr || path[0] == '\0' || path[0] == '/') return false;
  for (const auto& part : components(path))
    if (part == "..") return false;
  return true;
}

struct Limits {
  std::uint64_t bytes, entries;
};

std::uint64_t limit_from(const char* variable, std::uint64_t fallback) {
  const char* text = std::getenv(variable);
  if (text == nullptr || text[0] == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v == 0 || text[0] == '-')
    throw LoadError(format("error: %s must be a positive whole number, not \"%s\"\n", variable, text));
  return v;
}

Limits limits() {
  return {limit_from(kMaxBytesVariable, kDefaultMaxBytes),
          limit_from(kMaxEntriesVariable, kDefaultMaxEntries)};
}

struct ArchiveReader {
  archive* a = archive_read_new();
  ~ArchiveReader() { archive_read_free(a); }
};
struct DiskWriter {
  archive* a = archive_write_disk_new();
  ~DiskWriter() { archive_write_free(a); }
};

const char* why(archive* a, const char* fallback) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : fallback;
}

// Every entry lands below T or the whole extraction fails: no absolute names,
// no "..", no hard links, no symbolic links that point out, nothing written
// through a link. Every write is checked (the disk writer reports a failed
// or short write as a mere warning), and the archive may not unpack more
// than the limits allow. Any failure ends the run, so that a broken archive
// is never mistaken for a loaded unit.
void unzip(const std::string& archivePath, const std::string& tmpPath) {
  auto refuse = [&](const std::string& reason) {
    throw LoadError("error: could not unpack " + archivePath + ": " + reason + "\n");
  };
  const Limits limit = limits();
  ArchiveReader in;
  DiskWriter out;
  if (in.a == nullptr || out.a == nullptr) refuse("out of memory");
  archive_read_support_format_zip(in.a);
  // Names are checked below and then written as absolute paths below T;
  // the library still refuses ".." and writing through any link.
  archive_write_disk_set_options(out.a,
                                 ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  if (archive_read_open_filename(in.a, archivePath.c_str(), 16384) != ARCHIVE_OK)
    refuse(why(in.a, "cannot open"));
  std::uint64_t entries = 0, bytes = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(in.a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) refuse(why(in.a, "damaged archive"));
    if (++entries > limit.entries)
      refuse(format("more than %" PRIu64 " entries (%s raises the bound)", limit.entries,
                    kMaxEntriesVariable));
    const char* name = archive_entry_pathname(entry);
    const std::string shown = name != nullptr ? name : "(unnamed)";
    if (!staysInside(name)) refuse("entry " + shown + " would be written outside the directory");
    if (archive_entry_hardlink(entry) != nullptr) refuse("entry " + shown + " is a hard link");
    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
      if (!staysInside(archive_entry_symlink(entry)))
        refuse("entry " + shown + " is a link that points outside the directory");
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      refuse("entry " + shown + " is neither a file, a directory nor a link");
    }
    auto too_big = [&] {
      refuse(format("more than %" PRIu64 " bytes unpacked (%s raises the bound)", limit.bytes,
                    kMaxBytesVariable));
    };
    // The declared size refuses a huge entry before any of it is written;
    // the count of bytes written catches an archive that lies about it.
    if (archive_entry_size_is_set(entry) &&
        static_cast<std::uint64_t>(archive_entry_size(entry)) > limit.bytes - bytes)
      too_big();
    archive_entry_copy_pathname(entry, (tmpPath + "/" + name).c_str());
    if (archive_write_header(out.a, entry) != ARCHIVE_OK)
      refuse("entry " + shown + ": " + why(out.a, "cannot be created"));
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int d;
    while ((d = archive_read_data_block(in.a, &block, &size, &offset)) == ARCHIVE_OK) {
      if (size > limit.bytes - bytes) too_big();
      bytes += size;
      if (archive_write_data_block(out.a, block, size, offset) != ARCHIVE_OK)
        refuse("entry " + shown + ": " + why(out.a, "write error"));
    }
    if (d != ARCHIVE_EOF) refuse("entry " + shown + ": " + why(in.a, "damaged data"));
    if (archive_write_finish_entry(out.a) != ARCHIVE_OK)
      refuse("entry " + shown + ": " + why(out.a, "write error"));
  }
  if (archive_write_close(out.a) != ARCHIVE_OK) refuse(why(out.a, "write error"));
}

// ---- the library -------------------------------------------------------------

template <class F>
void bind(F*& field, int* success, void* handle, const char* prefix, const char* name) {
  const std::string full = std::string(prefix) + name;
  field = reinterpret_cast<F*>(getAdr(success, handle, full.c_str()));
}

void bindAll(FMU* fmu, const char* prefix, int* success) {
  void* h = fmu->dllHandle;
  bind(fmu->getTypesPlatform, success, h, prefix, "GetTypesPlatform");
  bind(fmu->getVersion, success, h, prefix, "GetVersion");
  bind(fmu->setDebugLogging, success, h, prefix, "SetDebugLogging");
  bind(fmu->instantiate, success, h, prefix, "Instantiate");
  bind(fmu->freeInstance, success, h, prefix, "FreeInstance");
  bind(fmu->setupExperiment, success, h, prefix, "SetupExperiment");
  bind(fmu->enterInitializationMode, success, h, prefix, "EnterInitializationMode");
  bind(fmu->exitInitializationMode, success, h, prefix, "ExitInitializationMode");
  bind(fmu->terminate, success, h, prefix, "Terminate");
  bind(fmu->reset, success, h, prefix, "Reset");
  bind(fmu->getReal, success, h, prefix, "GetReal");
  bind(fmu->getInteger, success, h, prefix, "GetInteger");
  bind(fmu->getBoolean, success, h, prefix, "GetBoolean");
  bind(fmu->getString, success, h, prefix, "GetString");
  bind(fmu->setReal, success, h, prefix, "SetReal");
  bind(fmu->setInteger, success, h, prefix, "SetInteger");
  bind(fmu->setBoolean, success, h, prefix, "SetBoolean");
  bind(fmu->setString, success, h, prefix, "SetString");
  bind(fmu->getFMUstate, success, h, prefix, "GetFMUstate");
  bind(fmu->setFMUstate, success, h, prefix, "SetFMUstate");
  bind(fmu->freeFMUstate, success, h, prefix, "FreeFMUstate");
  bind(fmu->serializedFMUstateSize, success, h, prefix, "SerializedFMUstateSize");
  bind(fmu->serializeFMUstate, success, h, prefix, "SerializeFMUstate");
  bind(fmu->deSerializeFMUstate, success, h, prefix, "DeSerializeFMUstate");
  bind(fmu->getDirectionalDerivative, success, h, prefix, "GetDirectionalDerivative");
  bind(fmu->setRealInputDerivatives, success, h, prefix, "SetRealInputDerivatives");
  bind(fmu->getRealOutputDerivatives, success, h, prefix, "GetRealOutputDerivatives");
  bind(fmu->doStep, success, h, prefix, "DoStep");
  bind(fmu->cancelStep, success, h, prefix, "CancelStep");
  bind(fmu->getStatus, success, h, prefix, "GetStatus");
  bind(fmu->getRealStatus, success, h, prefix, "GetRealStatus");
  bind(fmu->getIntegerStatus, success, h, prefix, "GetIntegerStatus");
  bind(fmu->getBooleanStatus, success, h, prefix, "GetBooleanStatus");
  bind(fmu->getStringStatus, success, h, prefix, "GetStringStatus");
}

bool loadDll(const std::string& dllPath, FMU* fmu) {
  void* h = dlopen(dllPath.c_str(), RTLD_LAZY);
  if (h == nullptr) {
    const char* reason = dlerror();
    std::printf("The error was: %s\n", reason != nullptr ? reason : "unknown");
    std::printf("error: Could not load %s\n", dllPath.c_str());
    return false;
  }
  fmu->dllHandle = h;
  int success = 1;
  bindAll(fmu, "fmi2", &success);
  if (fmu->getVersion != nullptr || fmu->instantiate != nullptr) return success == 1;
  // Units built against the release candidate export the names without the 2.
  std::printf("warning: Functions from FMI 2.0 could not be found in %s\n", dllPath.c_str());
  std::printf("warning: Simulator will look for FMI 2.0 RC1 functions names...\n");
  success = 1;
  bindAll(fmu, "fmi", &success);
  return success == 1;
}

// Fills the record from the unit unpacked in `dir`; false after the cause
// has been printed.
bool open_unit(FMU* fmu, const std::string& dir) {
  std::string xmlPath = dir + "/modelDescription.xml";
  fmu->modelDescription = parse(xmlPath.data());
  if (fmu->modelDescription == nullptr) return false;  // the parser said why

  const char* id = getAttributeValue(reinterpret_cast<Element*>(getCoSimulation(fmu->modelDescription)),
                                     att_modelIdentifier);
  if (id == nullptr) return false;
  // The identifier names a file in the unit's own binaries folder, nothing else.
  if (id[0] == '\0' || std::strchr(id, '/') != nullptr || std::strcmp(id, "..") == 0) {
    std::printf("error: modelIdentifier %s is not a file name\n", id);
    return false;
  }
  return loadDll(dir + "/binaries/linux64/" + id + ".so", fmu);
}

// Undoes what a failed load built, so that the process may end cleanly.
void undo(FMU* fmu) {
  if (fmu->dllHandle != nullptr) dlclose(fmu->dllHandle);
  fmu->dllHandle = nullptr;
  freeModelDescription(fmu->modelDescription);
  fmu->modelDescription = nullptr;
}

bool load(FMU* fmu, const char* fmuFileName) {
  if (fmuFileName == nullptr) return false;
  const std::string fmuPath = fmuFileName;  // the private copy
  std::string dir;
  try {
    dir = make_private_directory();
    unzip(fmuPath, dir);
  } catch (const LoadError& e) {
    if (!dir.empty()) remove_tree(dir);
    std::fputs(e.what(), stdout);
    return false;
  }
  if (!open_unit(fmu, dir)) {
    undo(fmu);
    remove_tree(dir);
    return false;
  }
  remember(fmu, fmuPath, dir);
  return true;
}

char* copy_of(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

std::string location_of(const std::string& dir) { return "file://" + dir + "/resources/"; }

}  // namespace

extern "C" {

int loadFMU(FMU* fmu, const char* fmuFileName) {
  bool loaded = false;
  try {
    loaded = load(fmu, fmuFileName);
  } catch (...) {  // out of memory while building paths
    undo(fmu);
  }
  std::fflush(stdout);
  return loaded ? 0 : -1;
}

const char* getUnpackDirectory(const FMU* fmu) {
  std::lock_guard<std::mutex> hold(registry_lock);
  const Unpacked* u = find([fmu](const Unpacked& x) { return x.fmu == fmu; });
  return u != nullptr ? u->dir.c_str() : nullptr;
}

char* getResourcesLocation(const FMU* fmu) {
  try {
    std::lock_guard<std::mutex> hold(registry_lock);
    const Unpacked* u = find([fmu](const Unpacked& x) { return x.fmu == fmu; });
    return u != nullptr ? copy_of(location_of(u->dir)) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

void deleteUnpackedFiles(const FMU* fmu) {
  try {
    forget_and_remove([fmu](const Unpacked& x) { return x.fmu == fmu; });
  } catch (...) {
  }
}

char* getTempResourcesLocation(const char* fmuFileName) {
  try {
    if (fmuFileName == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(registry_lock);
    const Unpacked* u = find([&](const Unpacked& x) { return x.path == fmuFileName; });
    return u != nullptr ? copy_of(location_of(u->dir)) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

void deleteUnzippedFiles(const char* fmuFileName) {
  try {
    if (fmuFileName == nullptr) return;
    forget_and_remove([&](const Unpacked& x) { return x.path == fmuFileName; });
  } catch (...) {
  }
}

// Warnings and worse always reach standard error, one line each, written in
// one call so that lines of several units do not interleave; plain
// information (status fmi2OK) only when ORVEL_FMU_LOG=all, since the block
// instantiates its unit with logging off.
void fmuLogger(void*, fmi2String instanceName, fmi2Status status, fmi2String category,
               fmi2String message, ...) {
  static const bool all = [] {
    const char* v = std::getenv("ORVEL_FMU_LOG");
    return v != nullptr && std::strcmp(v, "all") == 0;
  }();
  if (status == fmi2OK && !all) return;
  static const char* const names[] = {"ok", "warning", "discard", "error", "fatal", "pending"};
  const char* level = status >= fmi2OK && status <= fmi2Pending ? names[status] : "status?";
  char line[1024];
  int n = std::snprintf(line, sizeof line, "fmu %s [%s] %s: ", instanceName ? instanceName : "?",
                        category ? category : "", level);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof line - 1 && message != nullptr) {
    va_list args;
    va_start(args, message);
    const int m = std::vsnprintf(line + n, sizeof line - static_cast<std::size_t>(n), message, args);
    va_end(args);
    if (m > 0) n += m;
  }
  if (static_cast<std::size_t>(n) > sizeof line - 2) n = static_cast<int>(sizeof line - 2);
  while (n > 0 && line[n - 1] == '\n') --n;  // the unit's own newline, if any
  line[n++] = '\n';
  const ssize_t written = write(STDERR_FILENO, line, static_cast<std::size_t>(n));
  (void)written;  // nothing better to do when standard error is gone
}

void* getAdr(int* success, void* dllHandle, const char* functionName) {
  dlerror();
  void* address = dlsym(dllHandle, functionName);
  const char* reason = dlerror();
  if (address == nullptr) {
    std::printf("Error was: %s\n", reason != nullptr ? reason : "symbol has no address");
    std::printf("warning: Function %s not found in dll\n", functionName);
    if (success != nullptr) *success = 0;
  }
  return address;
}

}  // extern "C"
