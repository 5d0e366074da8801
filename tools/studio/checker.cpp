#include "checker.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace orvel::studio {

namespace fs = std::filesystem;

namespace {

// The reader takes a file: a private one beside the diagram, so that
// relative paths in it resolve as they will for orvel-gen.
class TemporaryDiagram {
 public:
  TemporaryDiagram(const std::string& directory, const std::string& text) {
    std::string pattern = (fs::path(directory.empty() ? "." : directory) /
                           ".orvel-studio-check-XXXXXX.yaml").string();
    int fd = mkstemps(pattern.data(), 5);
    if (fd < 0) {  // a directory we may not write: the temporary directory
      pattern = (fs::temp_directory_path() / "orvel-studio-check-XXXXXX.yaml").string();
      fd = mkstemps(pattern.data(), 5);
    }
    if (fd < 0) return;
    path_ = pattern;
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  }
  ~TemporaryDiagram() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TemporaryDiagram(const TemporaryDiagram&) = delete;
  TemporaryDiagram& operator=(const TemporaryDiagram&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::vector<std::string> block_names(const Json& doc) {
  std::vector<std::string> names;
  if (!doc.contains("blocks") || !doc["blocks"].is_array()) return names;
  for (const Json& b : doc["blocks"]) {
    const bool named = b.is_object() && b.contains("name") && b["name"].is_string();
    names.push_back(named ? b["name"].get<std::string>() : "");
  }
  return names;
}

}  // namespace

CheckResult check_doc(const Json& doc, const std::string& directory,
                      const orvel::gen::Catalogue& catalogue) {
  CheckResult result;
  const WrittenDiagram written = doc_to_yaml(doc);
  result.yaml = written.text;
  const TemporaryDiagram file(directory, written.text);
  if (file.path().empty()) {
    result.findings.push_back({0, 0, "cannot write a temporary file to check the diagram", {}});
    return result;
  }
  std::vector<orvel::gen::Diagnostic> diagnostics;
  orvel::gen::read_diagram(file.path(), catalogue, diagnostics);
  const std::vector<std::string> names = block_names(doc);
  const int blocks_end = written.first_block_line + static_cast<int>(names.size());
  for (const orvel::gen::Diagnostic& d : diagnostics) {
    Finding f;
    f.line = d.where.line;
    f.column = d.where.column;
    f.message = d.message;
    std::set<std::string> concerned;
    // A message on a block's line is about that block ...
    if (d.where.file == file.path() && written.first_block_line > 0 &&
        f.line >= written.first_block_line && f.line < blocks_end) {
      const std::string& name = names[static_cast<std::size_t>(f.line - written.first_block_line)];
      if (!name.empty()) concerned.insert(name);
    }
    // ... and a loop names every block on it, in quotes.
    for (const std::string& name : names)
      if (!name.empty() && d.message.find("'" + name + "'") != std::string::npos)
        concerned.insert(name);
    f.blocks.assign(concerned.begin(), concerned.end());
    if (d.where.file != file.path() && !d.where.file.empty())
      f.message = d.where.file + ":" + std::to_string(d.where.line) + ":" +
                  std::to_string(d.where.column) + ": " + d.message;
    result.findings.push_back(std::move(f));
  }
  return result;
}

}  // namespace orvel::studio
