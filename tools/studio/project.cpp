/*
 * Generates a small CMake project for a diagram and starts its build as a background job.
 * start_build() writes CMakeLists.txt under build_dir/project and a driver script that configures
 * into build_dir/out and builds there; program_path() and fmu_path() name the results in the same
 * directory, so the three must agree on the layout.
 */
#include "project.hpp"

#include <filesystem>
#include <fstream>

namespace orvel::studio {

namespace fs = std::filesystem;

namespace {

// A path written into the generated CMakeLists.txt, as a bracket argument
// so that no character of it means anything to CMake.
std::string cmake_path(const std::string& path) {
  // Adds '=' until the closing bracket does not occur in the path: "a]b" is written [[a]b]], while
  // "a]]b" becomes [=[a]]b]=].
  std::string eq;
  while (path.find("]" + eq + "]") != std::string::npos) eq += '=';
  return "[" + eq + "[" + path + "]" + eq + "]";
}

}  // namespace

std::string default_build_dir(const std::string& diagram, const std::string& model) {
  return (fs::path(diagram).parent_path() / ("build-" + model)).string();
}

std::string installed_package_dir() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  // The link names the running binary itself, however it was called: from PREFIX/bin/NAME two
  // steps up give PREFIX.
  const fs::path prefix = self.parent_path().parent_path();
  for (const char* lib : {"lib", "lib64", "lib/x86_64-linux-gnu"}) {
    const fs::path dir = prefix / lib / "cmake" / "OrvelRT";
    if (fs::exists(dir / "OrvelRTConfig.cmake", ec)) return dir.string();
  }
  return "";
}

bool start_build(const ProjectPaths& p, Job& job) {
  const fs::path project = fs::path(p.build_dir) / "project";
  std::error_code ec;
  fs::create_directories(project, ec);
  if (ec) return false;
  std::ofstream cml(project / "CMakeLists.txt");
  cml << "# Written by orvel-studio for " << p.model << ": the two lines of a user's project.\n"
      << "cmake_minimum_required(VERSION 3.25)\n"
      << "project(" << p.model << "_studio LANGUAGES C CXX)\n"
      << "find_package(OrvelRT REQUIRED)\n"
      << "orvel_add_model_program(" << p.model << " " << cmake_path(p.diagram) << ")\n";
  if (p.fmu) cml << "orvel_add_model_fmu(" << p.model << " " << cmake_path(p.diagram) << ")\n";
  // Closing flushes the buffer, so a late write error, such as a full disk, shows in the test that
  // follows.
  cml.close();
  if (!cml) return false;
  // One job for both steps: cmake runs cmake again for the build with -P.
  const fs::path script = fs::path(p.build_dir) / "build.cmake";
  std::ofstream s(script);
  // FATAL_ERROR ends the script with a nonzero status, so the job's status covers both steps; a
  // run is allowed only after 0.
  s << "set(project " << cmake_path(project.string()) << ")\n"
    << "set(out " << cmake_path((fs::path(p.build_dir) / "out").string()) << ")\n"
    << "set(package " << cmake_path(p.package_dir) << ")\n"
    << "execute_process(COMMAND ${CMAKE_COMMAND} -S ${project} -B ${out} \"-DOrvelRT_DIR=${package}\"\n"
    << "                RESULT_VARIABLE r)\n"
    << "if(NOT r EQUAL 0)\n  message(FATAL_ERROR \"configure failed\")\nendif()\n"
    << "execute_process(COMMAND ${CMAKE_COMMAND} --build ${out} RESULT_VARIABLE r)\n"
    << "if(NOT r EQUAL 0)\n  message(FATAL_ERROR \"build failed\")\nendif()\n";
  s.close();
  if (!s) return false;
  // True means only that cmake was started; a failed compile shows later in the job's status and
  // output.
  return job.start({"cmake", "-P", script.string()}, p.build_dir);
}

std::string program_path(const ProjectPaths& p) {
  return (fs::path(p.build_dir) / "out" / p.model).string();
}

std::string fmu_path(const ProjectPaths& p) {
  return (fs::path(p.build_dir) / "out" / (p.model + ".fmu")).string();
}

}  // namespace orvel::studio
