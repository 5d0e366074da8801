// The pmsm_target diagram as the test knows it: block order, wiring and
// parameters, written independently of the generated module.
#pragma once

#include <string>
#include <vector>

namespace pmsm_target_test {

// The expected diagram is held as plain data, with a block described by its position, type,
// signals and initial parameters. The model test walks the table twice: first to pair output
// numbers with the variables the module uses, then to check that the input pointers lead to those
// same variables. The name functions are keyed by the same type strings and must give as many
// names as a block has parameters.
struct DiagramBlock {
  // Index into the generated block table and also the place in the execution order, which decides
  // whether a reader gets this period's value or the previous one.
  int n;
  std::string type;
  std::vector<int> inputs, outputs;  // signal numbers K of Node_K
  // Values right after init. The last three entries of a regulator are state that the run
  // overwrites, so they describe the start and not the end.
  std::vector<double> real_par;
  std::vector<int> int_par;
};

inline const std::vector<DiagramBlock>& diagram() {
  // A braced {1024} is one value of 1024, not a length. Signals 1 to 63 have one writer each. A
  // reader placed before the writer sees the value of one period earlier: block 21 reads signal
  // 56, which block 36 writes later in the pass.
  static const std::vector<DiagramBlock> blocks = {
    {0, "constant", {}, {1}, {1024}, {}},
    {1, "constant", {}, {2}, {32768}, {}},
    {2, "constant", {}, {3}, {32768}, {}},
    {3, "constant", {}, {4}, {32768}, {}},
    {4, "constant", {}, {5}, {32768}, {}},
    {5, "constant", {}, {6}, {32768}, {}},
    {6, "constant", {}, {7}, {1024}, {}},
    {7, "constant", {}, {8}, {0}, {}},
    {8, "constant", {}, {9}, {1024}, {}},
    {9, "constant", {}, {10}, {500}, {}},
    {10, "constant", {}, {11}, {1024}, {}},
    {11, "constant", {}, {12}, {1024}, {}},
    {12, "constant", {}, {13}, {1024}, {}},
    {13, "constant", {}, {14}, {0}, {}},
    {14, "Ia_function", {3}, {20}, {}, {}},
    {15, "Ib_function", {3}, {21}, {}, {}},
    {16, "soustraction", {19, 18}, {25}, {}, {}},
    {17, "soustraction", {14, 45}, {26}, {}, {}},
    {18, "soustraction", {51, 46}, {27}, {}, {}},
    {19, "clarke_FLOAT_function", {17, 16}, {31, 32}, {}, {}},
    {20, "clarke_inv_FLOAT_function", {47, 48}, {33, 34, 35}, {}, {}},
    {21, "convert_to_FLOAT_function", {56}, {36}, {}, {}},
    {22, "convert_to_FLOAT_function", {57}, {37}, {}, {}},
    {23, "convert_to_FLOAT_function", {63}, {38}, {}, {}},
    {24, "convert_to_FLOAT_function", {54}, {39}, {}, {}},
    {25, "convert_to_FLOAT_function", {55}, {40}, {}, {}},
    {26, "cos_FLOAT_function", {15}, {41}, {}, {}},
    {27, "duty1_function", {28}, {42}, {}, {}},
    {28, "duty2_function", {29}, {43}, {}, {}},
    {29, "duty3_function", {30}, {44}, {}, {}},
    {30, "park_transf_FLOAT_function", {31, 32, 58, 41}, {45, 46}, {}, {}},
    {31, "park_transf_inv_FLOAT_function", {49, 50, 58, 41}, {47, 48}, {}, {}},
    {32, "pot_function", {10}, {52}, {}, {}},
    {33, "pulse_function", {8}, {53}, {}, {}},
    {34, "shift_left_function", {62}, {54}, {}, {3}},
    {35, "shift_left_function", {52}, {55}, {}, {3}},
    {36, "shift_left_function", {20}, {56}, {}, {0}},
    {37, "shift_left_function", {21}, {57}, {}, {0}},
    {38, "sin_FLOAT_function", {15}, {58}, {}, {}},
    {39, "space_vector_FLOAT_function", {33, 34, 35}, {59, 60, 61}, {}, {}},
    {40, "speed_function", {35}, {62}, {}, {}},
    {41, "theta_elec_function", {35}, {63}, {}, {}},
    {42, "Div", {38, 2}, {15}, {}, {}},
    {43, "Div", {37, 4}, {16}, {}, {}},
    {44, "Div", {36, 5}, {17}, {}, {}},
    {45, "Div", {39, 6}, {18}, {}, {}},
    {46, "Div", {40, 3}, {19}, {}, {}},
    {47, "prod", {59, 9}, {22}, {}, {}},
    {48, "prod", {60, 7}, {23}, {}, {}},
    {49, "prod", {61, 1}, {24}, {}, {}},
    {50, "addition", {22, 13}, {28}, {}, {}},
    {51, "addition", {23, 12}, {29}, {}, {}},
    {52, "addition", {24, 11}, {30}, {}, {}},
    {53, "pid_FLOAT_function", {26}, {49}, {1, 0, 0, -3.3, 3.3, 0, 0, 0}, {1, 0}},
    {54, "pid_FLOAT_function", {27}, {50}, {1, 0, 0, -3.3, 3.3, 0, 0, 0}, {1, 0}},
    {55, "pid_FLOAT_function", {25}, {51}, {0.5, 0.2, 0, -3.3, 3.3, 0, 0, 0}, {5, 0}},
  };
  return blocks;
}

// Names the generated module attaches to the parameters of each block type.
inline std::vector<std::string> real_par_names(const std::string& type) {
  if (type == "constant") return {"Value"};
  // Same order as real_par: for block 55 this pairs 0.5 with the proportional gain, 0.2 with the
  // integral gain, and -3.3 and 3.3 with the limits.
  if (type == "pid_FLOAT_function")
    return {"Proportional gain", "Integral gain", "Derivative gain", "Min value",
            "Max value",         "Last Error",    "Integral Sum",    "mem_out"};
  return {};
}
inline std::vector<std::string> int_par_names(const std::string& type) {
  if (type == "shift_left_function") return {"int0"};
  // The first integer sets the interval in tens of calls (1 gives 10, 5 gives 50), the second is
  // the running call counter.
  if (type == "pid_FLOAT_function") return {"int0", "int1"};
  return {};
}

}  // namespace pmsm_target_test
