// Builds and runs a diagram's model program the way a user's own project
// does: a CMake project of two lines against the installed OrvelRT package.
#pragma once

#include <string>

#include "job.hpp"

namespace orvel::studio {

struct ProjectPaths {
  std::string diagram;      // absolute path of the saved diagram
  std::string model;        // the diagram's model name (a C identifier)
  std::string package_dir;  // the OrvelRT CMake package (lib/cmake/OrvelRT)
  std::string build_dir;    // where the project is configured and built
  bool fmu = false;         // also the model's FMU (the diagram has an fmu: section)
};

// The build directory beside the diagram: DIR/build-MODEL.
std::string default_build_dir(const std::string& diagram, const std::string& model);
// The package installed with the studio (PREFIX/bin -> PREFIX/lib*/cmake/OrvelRT),
// or "" when there is none.
std::string installed_package_dir();

// Writes the project and starts `cmake` configure + build as one job (a
// small shell-free driver: cmake -S -B, then cmake --build).
bool start_build(const ProjectPaths& p, Job& job);
std::string program_path(const ProjectPaths& p);
std::string fmu_path(const ProjectPaths& p);

}  // namespace orvel::studio
