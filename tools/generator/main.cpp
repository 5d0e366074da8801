// orvel-gen: turns a diagram file into a model module, or writes the block
// reference from the catalogue.
//
//   orvel-gen [--catalogue FILE] [--model NAME] [--dispatch] [--output-dir DIR | --stdout] DIAGRAM.yaml
//   orvel-gen [--catalogue FILE] [--model NAME] [--output-dir DIR] --fmu DIAGRAM.yaml
//   orvel-gen [--catalogue FILE] --reference DIR
//   orvel-gen --catalogue-path
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "generator.hpp"

namespace fs = std::filesystem;
using namespace orvel::gen;

namespace {

// Goes to the error stream even for --help, so that standard output carries nothing but a module's
// text or the catalogue path. The caller chooses the exit status.
void usage() {
  std::cerr << "usage: orvel-gen [--catalogue FILE] [--model NAME] [--dispatch] [--output-dir DIR | "
               "--stdout] DIAGRAM.yaml\n"
               "       orvel-gen [--catalogue FILE] [--model NAME] [--output-dir DIR] --fmu "
               "DIAGRAM.yaml\n"
               "       orvel-gen [--catalogue FILE] --reference DIR\n"
               "       orvel-gen --catalogue-path    (the catalogue it would read)\n"
               "Writes DIR/MODEL_gen/MODEL.c (DIR defaults to the current directory); with\n"
               "--fmu also MODEL_fmu.c and modelDescription.xml for an FMI 2.0 unit. Blocks with a\n"
               "law in orvel_laws.h are computed by it on the signals; --dispatch calls every\n"
               "block's dispatcher instead (the same results, slower). --no-value-checks writes\n"
               "the module although a block's own check refuses a value (to see the refusal at\n"
               "start, in a test). --depfile FILE writes the subsystem files the module depends\n"
               "on, as a make rule.\n";
}

// Written beside the target and renamed over it, so a build never sees half a file.
bool write_file(const fs::path& path, const std::string& text) {
  // The suffix is added to the whole name (motor.c becomes motor.c.tmp), which keeps both files in
  // one directory and the rename within one file system.
  const fs::path tmp = path.string() + ".tmp";
  {
    // The stream lives in an inner scope, so it is flushed and closed before the rename. Binary
    // mode keeps line ends as they were generated.
    std::ofstream out(tmp, std::ios::binary);
    out << text;
    if (!out) return false;
  }
  // With an error_code the rename reports a failure as a value instead of throwing, and the caller
  // prints the message.
  std::error_code ec;
  fs::rename(tmp, path, ec);
  return !ec;
}

// A path in a make rule: spaces, '#' and '$' escaped.
std::string escaped_for_make(const std::string& path) {
  std::string out;
  for (const char c : path) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string catalogue_path, output_dir = ".", reference_dir, diagram, expected_model, depfile;
  bool to_stdout = false, fmu = false, print_catalogue = false;
  ReadOptions read_options;
  ModuleOptions module_options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the option's value and moves the loop's own index past it. A
    // missing value ends the program with status 2, the status for a wrong command line; work that
    // fails returns 1.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      into = argv[++i];
    };
    if (a == "--catalogue") value(catalogue_path);
    else if (a == "--output-dir" || a == "-o") value(output_dir);
    else if (a == "--reference") value(reference_dir);
    else if (a == "--model") value(expected_model);
    else if (a == "--stdout") to_stdout = true;
    else if (a == "--fmu") fmu = true;
    else if (a == "--no-value-checks") read_options.value_checks = false;
    else if (a == "--depfile") value(depfile);
    else if (a == "--dispatch") module_options.dispatch = true;
    else if (a == "--catalogue-path") print_catalogue = true;
    else if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      usage();
      return 2;
    } else if (diagram.empty()) diagram = a;
    else {
      usage();
      return 2;
    }
  }
  if (catalogue_path.empty()) catalogue_path = default_catalogue_path();
  // Answered before the catalogue is loaded, so the path is printed even when no readable file is
  // there.
  if (print_catalogue) {
    std::cout << catalogue_path << "\n";
    return 0;
  }
  // The two are equal when both or neither were given; exactly one of a reference directory and a
  // diagram is accepted.
  if (reference_dir.empty() == diagram.empty()) {
    usage();
    return 2;
  }

  Catalogue catalogue;
  try {
    catalogue = load_catalogue(catalogue_path);
  } catch (const Failure& f) {
    std::cerr << f.diagnostic.text() << "\n";
    return 1;
  }

  if (!reference_dir.empty()) {
    // The error code is not examined: if the directory could not be made, the first write_file
    // below fails and reports it.
    std::error_code ec;
    fs::create_directories(reference_dir, ec);
    for (const auto& [name, text] : reference_pages(catalogue)) {
      if (!write_file(fs::path(reference_dir) / name, text)) {
        std::cerr << "orvel-gen: cannot write " << (fs::path(reference_dir) / name).string()
                  << "\n";
        return 1;
      }
    }
    return 0;
  }

  std::vector<Diagnostic> diagnostics;
  const std::optional<Model> model = read_diagram(diagram, catalogue, diagnostics, read_options);
  // Diagnostics are printed whether or not a model came back; here only a missing model ends the
  // run.
  for (const Diagnostic& d : diagnostics) std::cerr << d.text() << "\n";
  if (!model) return 1;
  if (!expected_model.empty() && model->name != expected_model) {
    const std::string why = "the diagram's model is '" + model->name + "', the program is named '" +
                            expected_model + "'";
    std::cerr << Diagnostic{model->name_where, why}.text() << "\n";
    return 1;
  }
  // The unit's section is read before anything is written, so a refused one leaves no new module
  // behind.
  std::optional<FmuExport> unit;
  if (fmu) {
    unit = read_fmu_section(diagram, *model, diagnostics);
    for (const Diagnostic& d : diagnostics) std::cerr << d.text() << "\n";
    // Stricter than the diagram stage: any diagnostic in the list ends the run, even if a unit was
    // returned.
    if (!diagnostics.empty()) return 1;
    if (!unit) {
      std::cerr << diagram << ": no fmu: section: say which signals and parameters the unit shows\n";
      return 1;
    }
  }
  const std::string text = module_text(*model, module_options);
  // This mode ends here and touches no files: the module's directory, the depfile and the FMU
  // files all come later.
  if (to_stdout) {
    std::cout << text;
    return std::cout ? 0 : 1;
  }
  // With --output-dir build and a model named motor, the module becomes build/motor_gen/motor.c.
  const fs::path dir = fs::path(output_dir) / (model->name + "_gen");
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path file = dir / (model->name + ".c");
  if (!write_file(file, text)) {
    std::cerr << "orvel-gen: cannot write " << file.string() << "\n";
    return 1;
  }
  // The subsystem files the module depends on, for the build to regenerate
  // it when one of them changes (make's rule syntax, as CMake reads it).
  if (!depfile.empty()) {
    // The target is the module's path as written above, so a relative output directory gives a
    // relative target. A model without subsystem files gives a rule with no prerequisites.
    std::string rule = escaped_for_make(file.string()) + ":";
    for (const std::string& f : model->subsystem_files) rule += " " + escaped_for_make(f);
    if (!write_file(depfile, rule + "\n")) {
      std::cerr << "orvel-gen: cannot write " << depfile << "\n";
      return 1;
    }
  }
  if (unit) {
    // Both texts are generated while the list is built, before the first of the two files is
    // written.
    for (const auto& [name, content] :
         {std::pair{dir / (model->name + "_fmu.c"), fmu_table_text(*model, *unit)},
          std::pair{dir / "modelDescription.xml", fmu_description_text(*model, *unit)}}) {
      if (!write_file(name, content)) {
        std::cerr << "orvel-gen: cannot write " << name.string() << "\n";
        return 1;
      }
    }
  }
  return 0;
}
