// The blocks a module computes by calling their law (orvel_laws.h) on its
// signal variables instead of calling their dispatcher: blocks without a
// device or hidden state whose dispatcher's output step is that law on the
// record. The call reads the parameters from the block's own arrays, so that
// values set by -P or the live monitor take effect as they do through the
// record, and writes the outputs in the order the dispatcher writes them.
#include <functional>
#include <map>

#include "generator.hpp"

namespace orvel::gen {

namespace {

// The names a block's call is written with.
struct Call {
  const Block& b;
  std::size_t index;
  std::string in(std::size_t i) const { return "Node_" + std::to_string(b.in[i] + 1); }
  std::string out(std::size_t j) const { return "Node_" + std::to_string(b.out[j] + 1); }
  std::string real(std::size_t k) const {
    return "realPar_" + std::to_string(index) + "[" + std::to_string(k) + "]";
  }
  std::string ints(std::size_t k) const {
    return "intPar_" + std::to_string(index) + "[" + std::to_string(k) + "]";
  }
  std::string real_array() const { return "realPar_" + std::to_string(index); }
  std::string int_array() const { return "intPar_" + std::to_string(index); }
  bool shape(std::size_t nin, std::size_t nout, std::size_t nreal = 0, std::size_t nint = 0) const {
    return b.in.size() == nin && b.out.size() == nout && b.real.size() >= nreal &&
           b.ints.size() >= nint;
  }
};

using Writer = std::function<std::string(const Call&)>;

// y = law(inputs...) for a block of one output.
Writer scalar(const std::string& law, std::size_t nin) {
  return [law, nin](const Call& c) -> std::string {
    if (!c.shape(nin, 1)) return "";
    std::string args;
    for (std::size_t i = 0; i < nin; ++i) {
      if (i != 0) args += ", ";
      args += c.in(i);
    }
    return c.out(0) + " = " + law + "(" + args + ");\n";
  };
}

// law(inputs..., v) into a local vector, then the outputs in order.
Writer vector_law(const std::string& law, std::size_t nin, std::size_t nout) {
  return [law, nin, nout](const Call& c) -> std::string {
    if (!c.shape(nin, nout)) return "";
    std::string s = "{\n  double v[" + std::to_string(nout) + "];\n\n  " + law + "(";
    for (std::size_t i = 0; i < nin; ++i) s += c.in(i) + ", ";
    s += "v);\n";
    for (std::size_t j = 0; j < nout; ++j)
      s += "  " + c.out(j) + " = v[" + std::to_string(j) + "];\n";
    return s + "}\n";
  };
}

const std::map<std::string, Writer>& writers() {
  static const std::map<std::string, Writer> table = [] {
    std::map<std::string, Writer> t;
    t["constant"] = [](const Call& c) -> std::string {
      if (!c.shape(0, 1, 1)) return "";
      return c.out(0) + " = orvel_law_constant(" + c.real(0) + ");\n";
    };
    t["addition"] = scalar("orvel_law_addition", 2);
    t["soustraction"] = scalar("orvel_law_soustraction", 2);
    t["Div"] = [](const Call& c) -> std::string {
      if (!c.shape(2, 1)) return "";
      return "orvel_law_div(" + c.in(0) + ", " + c.in(1) + ", &" + c.out(0) + ");\n";
    };
    t["prod"] = [](const Call& c) -> std::string {
      if (c.b.in.empty() || !c.shape(c.b.in.size(), 1)) return "";
      std::string s = "orvel_law_prod(" + std::to_string(c.b.in.size()) + ", (void *const[]){";
      for (std::size_t i = 0; i < c.b.in.size(); ++i) s += (i ? ", &" : "&") + c.in(i);
      return s + "}, &" + c.out(0) + ");\n";
    };
    t["mult_prod_function"] = [](const Call& c) -> std::string {
      if (!c.shape(6, 3)) return "";
      std::string s;
      for (std::size_t lane = 0; lane < 3; ++lane)
        s += c.out(lane) + " = orvel_law_mult_prod_lane(" + c.in(2 * lane) + ", " +
             c.in(2 * lane + 1) + ");\n";
      return s;
    };
    t["mxmult"] = [](const Call& c) -> std::string {
      if (!c.shape(1, 1, 1)) return "";  // matrices go through the dispatcher
      return c.out(0) + " = orvel_law_gain(" + c.real(0) + ", " + c.in(0) + ");\n";
    };
    for (const char* type : {"convert_to_FLOAT_function", "Ia_function", "Ib_function",
                             "duty1_function", "duty2_function", "duty3_function", "pot_function",
                             "pulse_function", "speed_function", "theta_elec_function"})
      t[type] = scalar("orvel_law_identity", 1);
    t["cos_FLOAT_function"] = scalar("orvel_law_cos_turn", 1);
    t["sin_FLOAT_function"] = scalar("orvel_law_sin_turn", 1);
    t["shift_left_function"] = [](const Call& c) -> std::string {
      if (!c.shape(1, 1, 0, 1)) return "";
      return c.out(0) + " = orvel_law_shift_left(" + c.in(0) + ", " + c.ints(0) + ");\n";
    };
    t["clarke_FLOAT_function"] = vector_law("orvel_law_clarke", 2, 2);
    t["clarke_inv_FLOAT_function"] = vector_law("orvel_law_inverse_clarke", 2, 3);
    t["park_transf_FLOAT_function"] = vector_law("orvel_law_park", 4, 2);
    t["park_transf_inv_FLOAT_function"] = vector_law("orvel_law_inverse_park", 4, 2);
    t["space_vector_FLOAT_function"] = vector_law("orvel_law_space_vector", 3, 3);
    t["pid_FLOAT_function"] = [](const Call& c) -> std::string {
      if (!c.shape(1, 1, 8, 2)) return "";
      return c.out(0) + " = orvel_law_pid_float_decimated(" + c.in(0) + ", " + c.real_array() +
             ", " + c.int_array() + ");\n";
    };
    return t;
  }();
  return table;
}

}  // namespace

std::string law_call(const Block& block, std::size_t index) {
  const auto it = writers().find(block.type);
  if (it == writers().end()) return "";
  return it->second(Call{block, index});
}

}  // namespace orvel::gen
