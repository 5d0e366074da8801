// orvel-pack-fmu: writes an FMI 2.0 unit archive (a zip file) with
// libarchive: the model description at its root, the library under
// binaries/linux64/, and optional resources.
//
//   orvel-pack-fmu OUT.fmu DESCRIPTION.xml LIBRARY.so [RESOURCE...]
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Adds one file under the given archive name and reports its own failure on stderr, so the caller
// only has to stop.
bool add(archive* a, const std::string& source, const std::string& name, int mode) {
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << "orvel-pack-fmu: cannot read " << source << "\n";
    return false;
  }
  // Read whole because the entry's size has to be known before its header is written. The extra
  // parentheses keep the line from being parsed as a function declaration.
  const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                  archive_entry_free);
  archive_entry_set_pathname(e.get(), name.c_str());
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), mode);
  archive_entry_set_size(e.get(), static_cast<la_int64_t>(data.size()));
  // A short write counts as a failure too, hence the comparison with the full size.
  if (archive_write_header(a, e.get()) != ARCHIVE_OK ||
      archive_write_data(a, data.data(), data.size()) != static_cast<la_ssize_t>(data.size())) {
    std::cerr << "orvel-pack-fmu: cannot add " << name << ": " << archive_error_string(a) << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: orvel-pack-fmu OUT.fmu DESCRIPTION.xml LIBRARY.so [RESOURCE...]\n";
    return 2;
  }
  // The temporary file lies beside the output, so the rename stays within one file system and
  // replaces an old unit in one step.
  const std::string out = argv[1], tmp = out + ".tmp";
  std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(),
                                                            archive_write_free);
  // From here on ok carries the first failure along: later steps are skipped and the clean-up
  // below runs.
  bool ok = archive_write_set_format_zip(a.get()) == ARCHIVE_OK &&
            archive_write_open_filename(a.get(), tmp.c_str()) == ARCHIVE_OK;
  if (!ok) std::cerr << "orvel-pack-fmu: cannot write " << tmp << ": " << archive_error_string(a.get()) << "\n";
  ok = ok && add(a.get(), argv[2], "modelDescription.xml", 0644);
  // Directories of the source path are dropped: build/model.so becomes binaries/linux64/model.so.
  ok = ok && add(a.get(), argv[3], "binaries/linux64/" + fs::path(argv[3]).filename().string(), 0755);
  for (int i = 4; ok && i < argc; ++i)
    ok = add(a.get(), argv[i], "resources/" + fs::path(argv[i]).filename().string(), 0644);
  // Closing writes the zip's central directory, so it must succeed before the rename; the
  // unique_ptr would release the archive only at the end of main.
  ok = ok && archive_write_close(a.get()) == ARCHIVE_OK;
  std::error_code ec;
  if (ok) fs::rename(tmp, out, ec);  // never a half-written unit under its name
  if (!ok || ec) {
    // Reusing ec is harmless here, since the result is already a failure.
    fs::remove(tmp, ec);
    return 1;
  }
  return 0;
}
