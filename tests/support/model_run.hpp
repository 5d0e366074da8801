// Runs a model program in a fresh temporary directory and reads back the
// recordings (CSV files written by toFile) it left there.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.hpp"

namespace orvel_test {

struct ModelRun {
  ProgramResult result;
  std::filesystem::path dir;
  // Rows of DIR/NAME.csv after its header: time, then one column per input.
  std::vector<std::vector<double>> rows(const std::string& name) const {
    std::vector<std::vector<double>> table;
    std::ifstream file(dir / (name + ".csv"));
    std::string line;
    if (!std::getline(file, line)) {
      ADD_FAILURE() << name << ".csv is missing or empty";
      return table;
    }
    while (std::getline(file, line)) {
      std::vector<double> row;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, ',');) row.push_back(std::stod(field));
      table.push_back(std::move(row));
    }
    return table;
  }
  ~ModelRun() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
};

inline ModelRun run_model_program(const std::string& program, std::vector<std::string> args) {
  ModelRun run;
  std::string pattern = (std::filesystem::temp_directory_path() / "orvel-model-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no temporary directory";
    return run;
  }
  run.dir = pattern;
  args.insert(args.begin(), program);
  RunOptions options;
  options.working_dir = pattern;
  run.result = run_program(args, options);
  return run;
}

}  // namespace orvel_test
