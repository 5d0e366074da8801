// Runs a model program in a fresh directory and reads the recording its
// toFile block leaves there: one row per period, time first.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "subprocess.hpp"
#include "temp_working_dir.hpp"

namespace orvel_test {

using Rows = std::vector<std::vector<double>>;

inline Rows run_and_read(const std::string& program, const std::string& recording, double final_time,
                         std::size_t columns) {
  TempWorkingDir dir;
  const auto r = run_program({program, "-f", std::to_string(final_time)});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::istringstream in(read_file(dir.path() / (recording + ".csv")));
  std::string line;
  std::getline(in, line);
  std::string header = "time";
  for (std::size_t i = 1; i < columns; ++i) header += ",u" + std::to_string(i);
  EXPECT_EQ(line, header);
  Rows rows;
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::istringstream fields(line);
    std::string f;
    while (std::getline(fields, f, ',')) row.push_back(std::stod(f));
    EXPECT_EQ(row.size(), columns) << line;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace orvel_test
