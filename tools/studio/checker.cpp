#include "checker.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

namespace {

// A subsystem's file (ports declared, no model of its own) is checked as an
// instance in a host diagram that drives each input with a constant: the
// file itself must be on disk for the reader to find it.
bool is_subsystem_file(const Json& doc) {
  return doc.is_object() && !doc.contains("model") && (doc.contains("inputs") || doc.contains("outputs"));
}

Json host_of(const Json& sub, const std::string& file_name) {
  Json blocks = Json::array();
  Json ins = Json::array(), outs = Json::array();
  if (sub.contains("inputs") && sub["inputs"].is_array())
    for (std::size_t i = 0; i < sub["inputs"].size(); ++i) {
      const std::string s = "studio_in_" + std::to_string(i);
      blocks.push_back({{"name", s}, {"type", "constant"}, {"out", {s}}, {"real", {"0"}}});
      ins.push_back(s);
    }
  if (sub.contains("outputs") && sub["outputs"].is_array())
    for (std::size_t j = 0; j < sub["outputs"].size(); ++j) outs.push_back("studio_out_" + std::to_string(j));
  blocks.push_back({{"name", "subsystem"}, {"type", "subsystem"}, {"file", file_name}, {"in", ins}, {"out", outs}});
  return Json{{"model", "subsystem_check"}, {"tsamp", "1"}, {"blocks", blocks}};
}

}  // namespace

CheckResult check_doc(const Json& doc, const std::string& directory,
                      const orvel::gen::Catalogue& catalogue) {
  CheckResult result;
  const WrittenDiagram written = doc_to_yaml(doc);
  result.yaml = written.text;
  const bool subsystem = is_subsystem_file(doc);
  const std::string dir = directory.empty() ? "." : directory;
  // The diagram's own text is read from memory, under a name in its
  // directory, so that its subsystems are found where orvel-gen finds them.
  const std::string own = (fs::path(dir) / "(this diagram).yaml").string();
  std::optional<TemporaryDiagram> file;
  std::vector<orvel::gen::Diagnostic> diagnostics;
  if (subsystem) {
    file.emplace(dir, written.text);
    if (file->path().empty()) {
      result.findings.push_back({0, 0, "cannot write a temporary file to check the subsystem", {}});
      return result;
    }
    const std::string host = doc_to_yaml(host_of(doc, fs::path(file->path()).filename().string())).text;
    orvel::gen::read_diagram_text(host, own, catalogue, diagnostics);
  } else {
    orvel::gen::read_diagram_text(written.text, own, catalogue, diagnostics);
  }
  const std::string& here = subsystem ? file->path() : own;
  const std::vector<std::string> names = block_names(doc);
  const std::set<std::string> known(names.begin(), names.end());
  const int blocks_end = written.first_block_line + static_cast<int>(names.size());
  for (const orvel::gen::Diagnostic& d : diagnostics) {
    Finding f;
    f.line = d.where.file == here ? d.where.line : 0;
    f.column = d.where.file == here ? d.where.column : 0;
    f.message = d.message;
    if (subsystem) {  // the host's instance is the studio's, not the user's
      const std::string prefix = "in instance 'subsystem': ";
      if (f.message.rfind(prefix, 0) == 0) f.message.erase(0, prefix.size());
    }
    std::set<std::string> concerned;
    // The blocks the reader names; an instance's inner block is its instance.
    for (std::string name : d.blocks) {
      if (subsystem && name.rfind("subsystem.", 0) == 0) name.erase(0, 10);
      const std::size_t dot = name.find('.');
      if (!known.count(name) && dot != std::string::npos) name = name.substr(0, dot);
      if (known.count(name)) concerned.insert(name);
    }
    // A message on a block's line is about that block.
    if (f.line >= written.first_block_line && f.line < blocks_end && written.first_block_line > 0) {
      const std::string& name = names[static_cast<std::size_t>(f.line - written.first_block_line)];
      if (!name.empty()) concerned.insert(name);
    }
    f.blocks.assign(concerned.begin(), concerned.end());
    if (d.where.file != here && !d.where.file.empty())
      f.message = d.where.file + ":" + std::to_string(d.where.line) + ":" +
                  std::to_string(d.where.column) + ": " + f.message;
    result.findings.push_back(std::move(f));
  }
  return result;
}

}  // namespace orvel::studio
