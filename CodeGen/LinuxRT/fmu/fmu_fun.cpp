// Unpacking an FMU archive into its own directory below /tmp, parsing its
// description and binding the entries of its shared library.
#include "fmu_fun.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

const char kTmp[] = "/tmp/";

// "/tmp/" + P without its four-character extension; the path is kept as the
// model gives it, so an absolute P doubles the slash after tmp.
std::string getTmpPath(const std::string& fmuPath) {
  const std::string stem = fmuPath.size() > 4 ? fmuPath.substr(0, fmuPath.size() - 4) : "";
  return kTmp + stem;
}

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

// The directories from the first one below /tmp down to T, or nothing when T
// would not lie below /tmp (an empty stem, or a ".." that climbs out).
std::vector<std::string> directoriesBelowTmp(const std::string& tmpPath) {
  std::vector<std::string> dirs;
  std::string at = "/tmp";
  for (const auto& part : components(tmpPath.substr(sizeof kTmp - 1))) {
    if (part == "..") return {};
    at += "/" + part;
    dirs.push_back(at);
  }
  return dirs;
}

[[noreturn]] void fail(const char* format, const std::string& a, const std::string& b = "") {
  std::printf(format, a.c_str(), b.c_str());
  std::exit(1);
}

// T is predictable from the FMU path, so another local user could have made
// it, or one of its parts, in advance: each part must be a real directory of
// ours, and what is missing is made for us alone.
void ownDirectory(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    fail("error: could not create directory %s: %s\n", dir, std::strerror(errno));
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0)
    fail("error: could not create directory %s: %s\n", dir, std::strerror(errno));
  if (S_ISLNK(st.st_mode))
    fail("error: %s is a symbolic link; the FMU is not unpacked there\n", dir);
  if (!S_ISDIR(st.st_mode)) fail("error: %s is not a directory; the FMU is not unpacked there\n", dir);
  if (st.st_uid != geteuid())
    fail("error: %s belongs to another user; the FMU is not unpacked there\n", dir);
}

// Leaves T empty, private and ours, so that nothing a former run left there
// can be taken for part of this archive.
void prepareTmpDirectory(const std::string& tmpPath) {
  const auto dirs = directoriesBelowTmp(tmpPath);
  if (dirs.empty()) fail("error: FMU path %s gives no directory below /tmp\n", tmpPath);
  for (const auto& d : dirs) ownDirectory(d);
  const std::string& t = dirs.back();
  if (chmod(t.c_str(), 0700) != 0) fail("error: could not protect directory %s: %s\n", t, std::strerror(errno));
  std::error_code ec;
  std::vector<std::filesystem::path> left;
  for (const auto& entry : std::filesystem::directory_iterator(t, ec)) left.push_back(entry.path());
  if (ec) fail("error: could not empty directory %s: %s\n", t, ec.message());
  for (const auto& p : left) {
    std::filesystem::remove_all(p, ec);  // links are removed, never followed
    if (ec) fail("error: could not empty directory %s: %s\n", t, ec.message());
  }
}

// A relative path that stays below the directory it is resolved in.
bool staysInside(const char* path) {
  if (path == nullptr || path[0] == '\0' || path[0] == '/') return false;
  for (const auto& part : components(path))
    if (part == "..") return false;
  return true;
}

struct ArchiveReader {
  archive* a = archive_read_new();
  ~ArchiveReader() { archive_read_free(a); }
};
struct DiskWriter {
  archive* a = archive_write_disk_new();
  ~DiskWriter() { archive_write_free(a); }
};

// Every entry lands below T or the whole extraction fails: no absolute names,
// no "..", no hard links, no symbolic links that point out, nothing written
// through a link. Any failure ends the run, so that a broken archive is never
// mistaken for a loaded unit.
void unzip(const std::string& archivePath, const std::string& tmpPath) {
  auto refuse = [&](const std::string& why) {
    fail("error: could not unpack %s: %s\n", archivePath, why);
  };
  ArchiveReader in;
  DiskWriter out;
  if (in.a == nullptr || out.a == nullptr) refuse("out of memory");
  archive_read_support_format_zip(in.a);
  // Names are checked below and then written as absolute paths below T;
  // the library still refuses ".." and writing through any link.
  archive_write_disk_set_options(out.a,
                                 ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  if (archive_read_open_filename(in.a, archivePath.c_str(), 16384) != ARCHIVE_OK)
    refuse(archive_error_string(in.a) ? archive_error_string(in.a) : "cannot open");
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(in.a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) refuse(archive_error_string(in.a) ? archive_error_string(in.a) : "damaged archive");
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
    archive_entry_copy_pathname(entry, (tmpPath + "/" + name).c_str());
    if (archive_write_header(out.a, entry) < ARCHIVE_WARN)
      refuse("entry " + shown + ": " + archive_error_string(out.a));
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int d;
    while ((d = archive_read_data_block(in.a, &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(out.a, block, size, offset) < ARCHIVE_WARN)
        refuse("entry " + shown + ": " + archive_error_string(out.a));
    }
    if (d != ARCHIVE_EOF) {
      const char* why = archive_error_string(in.a);
      refuse("entry " + shown + ": " + (why ? why : "damaged data"));
    }
    if (archive_write_finish_entry(out.a) < ARCHIVE_WARN)
      refuse("entry " + shown + ": " + archive_error_string(out.a));
  }
  if (archive_write_close(out.a) != ARCHIVE_OK)
    refuse(archive_error_string(out.a) ? archive_error_string(out.a) : "write error");
}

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
    const char* why = dlerror();
    std::printf("The error was: %s\n", why != nullptr ? why : "unknown");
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

void load(FMU* fmu, const char* fmuFileName) {
  if (fmuFileName == nullptr) std::exit(1);
  const std::string fmuPath = fmuFileName;  // the private copy
  const std::string tmpPath = getTmpPath(fmuPath);
  prepareTmpDirectory(tmpPath);
  unzip(fmuPath, tmpPath);

  std::string xmlPath = tmpPath + "/modelDescription.xml";
  fmu->modelDescription = parse(xmlPath.data());
  if (fmu->modelDescription == nullptr) std::exit(1);  // the parser said why

  const char* id = getAttributeValue(reinterpret_cast<Element*>(getCoSimulation(fmu->modelDescription)),
                                     att_modelIdentifier);
  if (id == nullptr) std::exit(1);
  // The identifier names a file in the unit's own binaries folder, nothing else.
  if (id[0] == '\0' || std::strchr(id, '/') != nullptr || std::strcmp(id, "..") == 0)
    fail("error: modelIdentifier %s is not a file name\n", id);
  const std::string dllPath = tmpPath + "/binaries/linux64/" + id + ".so";
  if (!loadDll(dllPath, fmu)) std::exit(1);
}

}  // namespace

extern "C" {

void loadFMU(FMU* fmu, const char* fmuFileName) {
  try {
    load(fmu, fmuFileName);
  } catch (...) {  // out of memory while building paths
    std::exit(1);
  }
}

char* getTempResourcesLocation(const char* fmuFileName) {
  try {
    const std::string location =
        "file:///" + getTmpPath(fmuFileName != nullptr ? fmuFileName : "") + "/resources/";
    char* copy = static_cast<char*>(std::malloc(location.size() + 1));
    if (copy != nullptr) std::memcpy(copy, location.c_str(), location.size() + 1);
    return copy;
  } catch (...) {
    return nullptr;
  }
}

void deleteUnzippedFiles(const char* fmuFileName) {
  try {
    if (fmuFileName == nullptr) return;
    const auto dirs = directoriesBelowTmp(getTmpPath(fmuFileName));
    if (dirs.empty()) return;
    // A link or a directory of someone else in place of T, or of any part of
    // it, leads elsewhere: nothing there is ours to remove.
    for (const auto& d : dirs) {
      struct stat st {};
      if (lstat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return;
    }
    std::error_code ec;
    std::filesystem::remove_all(dirs.back(), ec);  // errors are not reported
  } catch (...) {
  }
}

void fmuLogger(void*, fmi2String, fmi2Status, fmi2String, fmi2String, ...) {}

void* getAdr(int* success, void* dllHandle, const char* functionName) {
  dlerror();
  void* address = dlsym(dllHandle, functionName);
  const char* why = dlerror();
  if (address == nullptr) {
    std::printf("Error was: %s\n", why != nullptr ? why : "symbol has no address");
    std::printf("warning: Function %s not found in dll\n", functionName);
    if (success != nullptr) *success = 0;
  }
  return address;
}

}  // extern "C"
