/*
 * Finds the block catalogue: share/orvel/catalogue.yaml under the parent of the running program's
 * directory if present, else the path compiled in, else catalogue.yaml in the working directory.
 */
#include <filesystem>

#include "generator.hpp"

namespace fs = std::filesystem;

std::string orvel::gen::default_catalogue_path() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed =
        self.parent_path().parent_path() / "share" / "orvel" / "catalogue.yaml";
    if (fs::exists(installed, ec)) return installed.string();
  }
#ifdef ORVEL_SOURCE_CATALOGUE
  return ORVEL_SOURCE_CATALOGUE;
#else
  return "catalogue.yaml";
#endif
}
