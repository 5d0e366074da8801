// Checks a diagram with the generator's own reader and checks, so the page
// says exactly what orvel-gen says, and ties each message to the blocks it
// concerns.
#pragma once

#include <string>
#include <vector>

#include "diagram_doc.hpp"
#include "generator.hpp"

namespace orvel::studio {

struct Finding {
  int line = 0, column = 0;
  std::string message;              // the generator's text, without the file name
  std::vector<std::string> blocks;  // names of the blocks it concerns
};

struct CheckResult {
  std::string yaml;               // the diagram as it was checked
  std::vector<Finding> findings;  // empty when the diagram generates
};

// `directory` is where the diagram lives (subsystem files are relative to it).
CheckResult check_doc(const Json& doc, const std::string& directory,
                      const orvel::gen::Catalogue& catalogue);

}  // namespace orvel::studio
