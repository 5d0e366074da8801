// The blocks a module computes by calling their law (orvel_laws.h) on its
// signal variables instead of calling their dispatcher: blocks without a
// device or hidden state whose dispatcher's output step is that law on the
// record. The call reads the parameters from the block's own arrays, so that
// values set by -P or the live monitor take effect as they do through the
// record, and writes the outputs in the order the dispatcher writes them.
#include <cstring>
#include <functional>
#include <map>

#include "generator.hpp"
#include "orvel_laws.h"

namespace orvel::gen {

namespace {

// The names a block's call is written with.
struct Call {
  // The block and the table name are held by reference, so a Call must not outlive the law_call
  // that builds it. The writers use it at once and keep nothing of it.
  const Block& b;
  std::size_t index;
  const std::string& table;
  // The block's own state behind its record, as the laws of that type take it.
  std::string state(const std::string& type) const {
    // This is text, evaluated when the module runs: block 3 of table block_M with type
    // zero_order_hold gives (orvel_zero_order_hold_state *)block_M[3].ptrPar, so the pointer is
    // read from the record at that moment.
    return "(orvel_" + type + "_state *)" + table + "[" + std::to_string(index) + "].ptrPar";
  }
  // Signal indices count from 0 and the module's variables from 1, so in[0] = 4 names Node_5. The
  // numbering must stay the one module_text declares the variables with.
  std::string in(std::size_t i) const { return "Node_" + std::to_string(b.in[i] + 1); }
  std::string out(std::size_t j) const { return "Node_" + std::to_string(b.out[j] + 1); }
  // module_text declares realPar_N and intPar_N just for blocks that have such parameters, so the
  // counts must be checked before an element is named.
  std::string real(std::size_t k) const {
    return "realPar_" + std::to_string(index) + "[" + std::to_string(k) + "]";
  }
  std::string ints(std::size_t k) const {
    return "intPar_" + std::to_string(index) + "[" + std::to_string(k) + "]";
  }
  std::string real_array() const { return "realPar_" + std::to_string(index); }
  std::string int_array() const { return "intPar_" + std::to_string(index); }
  // Inputs and outputs must match exactly, while the parameter counts are minimums: a block with
  // three reals passes a check for two. The accessors above index without a bounds check, so this
  // test has to come first.
  bool shape(std::size_t nin, std::size_t nout, std::size_t nreal = 0, std::size_t nint = 0) const {
    return b.in.size() == nin && b.out.size() == nout && b.real.size() >= nreal &&
           b.ints.size() >= nint;
  }
};

using Writer = std::function<std::string(const Call&)>;

// y = law(inputs...) for a block of one output.
Writer scalar(const std::string& law, std::size_t nin) {
  // The law's name and the input count are captured by value, because the returned writer lives on
  // in the table after this function has returned.
  return [law, nin](const Call& c) -> std::string {
    // An empty text means that no law fits this block; module_text then writes the dispatcher call
    // in its place.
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
    // The braces give v a scope of its own, so that several such blocks can stand in one function.
    // With 2 inputs and 2 outputs the text is a block that declares v[2], calls law(Node_1,
    // Node_2, v) and then assigns Node_3 = v[0] and Node_4 = v[1].
    std::string s = "{\n  double v[" + std::to_string(nout) + "];\n\n  " + law + "(";
    for (std::size_t i = 0; i < nin; ++i) s += c.in(i) + ", ";
    s += "v);\n";
    for (std::size_t j = 0; j < nout; ++j)
      s += "  " + c.out(j) + " = v[" + std::to_string(j) + "];\n";
    return s + "}\n";
  };
}

// Lane k: y[k] = law(u[k], extra...), lane by lane as the dispatcher loops.
Writer lanes(const std::string& law, std::function<std::string(const Call&)> extra,
             std::size_t nreal = 0) {
  return [law, extra, nreal](const Call& c) -> std::string {
    // The input count stands for both counts, which demands one output per input. The minimum
    // nreal covers the parameters that extra names, so it must grow when extra reads a further
    // one.
    if (c.b.in.empty() || !c.shape(c.b.in.size(), c.b.in.size(), nreal)) return "";
    // A nullptr given for extra becomes an empty std::function, which tests false here and leaves
    // the law with the lane's input alone.
    const std::string more = extra ? ", " + extra(c) : "";
    std::string s;
    for (std::size_t k = 0; k < c.b.in.size(); ++k)
      s += c.out(k) + " = " + law + "(" + c.in(k) + more + ");\n";
    return s;
  };
}

// Three lanes y[k] = law(u[2k], u[2k+1]), each written before the next is read.
Writer lane_pairs(const std::string& law) {
  return [law](const Call& c) -> std::string {
    if (!c.shape(6, 3)) return "";
    std::string s;
    // Lane 2 reads inputs 4 and 5, the last two of the six that the shape check demands.
    for (std::size_t k = 0; k < 3; ++k)
      s += c.out(k) + " = " + law + "(" + c.in(2 * k) + ", " + c.in(2 * k + 1) + ");\n";
    return s;
  };
}

const std::map<std::string, Writer>& writers() {
  // The table is built on the first call and shared from then on. Its keys are block types as the
  // diagram's blocks carry them; a type without an entry keeps its dispatcher.
  static const std::map<std::string, Writer> table = [] {
    std::map<std::string, Writer> t;
    t["constant"] = [](const Call& c) -> std::string {
      if (!c.shape(0, 1, 1)) return "";
      return c.out(0) + " = orvel_law_constant(" + c.real(0) + ");\n";
    };
    t["addition"] = scalar("orvel_law_addition", 2);
    t["soustraction"] = scalar("orvel_law_soustraction", 2);
    // This law stores its result through a pointer to the output variable, so the call is a
    // statement without an assignment and scalar() cannot write it.
    t["Div"] = [](const Call& c) -> std::string {
      if (!c.shape(2, 1)) return "";
      return "orvel_law_div(" + c.in(0) + ", " + c.in(1) + ", &" + c.out(0) + ");\n";
    };
    t["prod"] = [](const Call& c) -> std::string {
      if (c.b.in.empty() || !c.shape(c.b.in.size(), 1)) return "";
      // The input addresses go into a C compound literal, with the count before it: three inputs
      // give orvel_law_prod(3, (void *const[]){&Node_1, &Node_2, &Node_3}, &Node_4).
      std::string s = "orvel_law_prod(" + std::to_string(c.b.in.size()) + ", (void *const[]){";
      for (std::size_t i = 0; i < c.b.in.size(); ++i) s += (i ? ", &" : "&") + c.in(i);
      return s + "}, &" + c.out(0) + ");\n";
    };
    t["mult_prod_function"] = lane_pairs("orvel_law_mult_prod_lane");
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
    // The law receives both arrays whole, without their lengths, so this shape check is what
    // ensures at least eight reals and two integers behind the pointers.
    t["pid_FLOAT_function"] = [](const Call& c) -> std::string {
      if (!c.shape(1, 1, 8, 2)) return "";
      return c.out(0) + " = orvel_law_pid_float_decimated(" + c.in(0) + ", " + c.real_array() +
             ", " + c.int_array() + ");\n";
    };
    t["mult_sub_function"] = lane_pairs("orvel_law_mult_sub_lane");
    t["convert_to_INT_function"] = scalar("orvel_law_convert_to_int", 1);
    t["shift_right_function"] = [](const Call& c) -> std::string {
      if (!c.shape(1, 1, 0, 1)) return "";
      return c.out(0) + " = orvel_law_shift_right(" + c.in(0) + ", " + c.ints(0) + ");\n";
    };
    t["modulo_pi_function"] = scalar("orvel_law_modulo_pi", 1);
    t["onduleur_function"] = vector_law("orvel_law_inverter", 3, 3);
    t["fem_function"] = vector_law("orvel_law_back_emf", 2, 3);

    // Names two reals, hence the minimum of 2 wherever it is passed to lanes().
    auto limits = [](const Call& c) { return c.real(0) + ", " + c.real(1); };
    t["abs_value"] = lanes("orvel_law_abs", nullptr);
    t["sign"] = lanes("orvel_law_sign", nullptr);
    t["saturation"] = lanes("orvel_law_saturation", limits, 2);
    t["dead_zone"] = lanes("orvel_law_dead_zone", limits, 2);
    t["friction"] = lanes("orvel_law_friction", limits, 2);
    t["quantizer"] = lanes("orvel_law_quantizer", [](const Call& c) { return c.real(0); }, 1);
    // The number of coefficients is folded into the text, while their values are read from the
    // array at run time. The minimum of one real ensures that the array is declared.
    t["polynomial"] = lanes(
        "orvel_law_polynomial",
        [](const Call& c) { return c.real_array() + ", " + std::to_string(c.b.real.size()); }, 1);

    t["relational"] = [](const Call& c) -> std::string {
      if (!c.shape(2, 1, 0, 1)) return "";
      return c.out(0) + " = orvel_law_relation(" + c.ints(0) + ", " + c.in(0) + ", " + c.in(1) +
             ");\n";
    };
    t["compare_to_constant"] = [](const Call& c) -> std::string {
      if (!c.shape(1, 1, 1, 1)) return "";
      return c.out(0) + " = orvel_law_relation(" + c.ints(0) + ", " + c.in(0) + ", " + c.real(0) +
             ");\n";
    };
    // The inputs are reduced to the number of true ones: two inputs give orvel_law_is_true(Node_1)
    // + orvel_law_is_true(Node_2) as the last argument, after the input count 2.
    t["logical"] = [](const Call& c) -> std::string {
      if (c.b.in.empty() || !c.shape(c.b.in.size(), 1, 0, 1)) return "";
      std::string count;
      for (std::size_t i = 0; i < c.b.in.size(); ++i)
        count += (i ? " + " : "") + std::string("orvel_law_is_true(") + c.in(i) + ")";
      return c.out(0) + " = orvel_law_logical(" + c.ints(0) + ", " +
             std::to_string(c.b.in.size()) + ", " + count + ");\n";
    };
    // Input 1 is the control that the law tests against the real parameter; input 0 is taken when
    // the law answers nonzero, input 2 otherwise.
    t["switch_block"] = [](const Call& c) -> std::string {
      if (!c.shape(3, 1, 1, 1)) return "";
      return c.out(0) + " = orvel_law_switch_first(" + c.ints(0) + ", " + c.in(1) + ", " +
             c.real(0) + ") ? " + c.in(0) + " : " + c.in(2) + ";\n";
    };
    // Input 0 selects and the others are data, so at least two inputs are needed. Four inputs give
    // a literal of three values and pass 3 to the law, whose result is used directly as the
    // subscript and so has to lie between 0 and 2.
    t["multiport_switch"] = [](const Call& c) -> std::string {
      if (c.b.in.size() < 2 || !c.shape(c.b.in.size(), 1, 0, 1)) return "";
      std::string data;
      for (std::size_t i = 1; i < c.b.in.size(); ++i) data += (i > 1 ? ", " : "") + c.in(i);
      return c.out(0) + " = ((const double[]){" + data + "})[orvel_law_multiport_port(" + c.in(0) +
             ", " + c.ints(0) + ", " + std::to_string(c.b.in.size() - 1) + ")];\n";
    };
    t["gain"] = [](const Call& c) -> std::string {
      // The scalar gain on every input; a matrix gain keeps its dispatcher.
      if (c.b.ints.size() < 2 || c.b.ints[0] != 0 || c.b.ints[1] != 0) return "";
      // lanes() returns a writer that is called at once on the same block, so its own check of one
      // output per input and at least one real applies here too.
      return lanes("orvel_law_scaled", [](const Call& k) { return k.real(0); }, 1)(c);
    };
    t["sum"] = [](const Call& c) -> std::string {
      // The signs are the text parameter, fixed when the module is written;
      // a list the block would refuse keeps the dispatcher (which says why).
      const std::string& signs = c.b.str;
      // Signs "+-" pass for two inputs but not for three, and "+x" fails because strspn stops
      // after one of its two characters. An empty text passes with any number of inputs, and
      // orvel_law_sum_sign then decides the signs.
      if (c.b.in.empty() || !c.shape(c.b.in.size(), 1) ||
          (!signs.empty() && signs.size() != c.b.in.size()) ||
          std::strspn(signs.c_str(), "+-") != signs.size())
        return "";
      // The generator runs this law itself and writes the result into the module as a number, so
      // no sign text is examined at run time.
      auto sign = [&](std::size_t i) {
        return number_text(orvel_law_sum_sign(signs.c_str(), static_cast<int>(i)));
      };
      if (c.b.in.size() == 1) return c.out(0) + " = orvel_law_sum_first(" + sign(0) + ", " + c.in(0) + ");\n";
      // The sum builds up in a local and the output is assigned last, so an output that is also
      // one of the inputs keeps its old value until all of them are read.
      std::string s = "{\n  double y = orvel_law_sum_first(" + sign(0) + ", " + c.in(0) + ");\n\n";
      for (std::size_t i = 1; i < c.b.in.size(); ++i)
        s += "  y = orvel_law_sum_next(y, " + sign(i) + ", " + c.in(i) + ");\n";
      return s + "  " + c.out(0) + " = y;\n}\n";
    };
    t["lookup_1d"] = [](const Call& c) -> std::string {
      // The count of breakpoints is fixed: folded. The search hint only
      // saves time (the result does not depend on it), so the module keeps
      // its own.
      if (!c.shape(1, 1, 0, 2) || c.b.ints[0] < 2 ||
          c.b.real.size() != 2 * static_cast<std::size_t>(c.b.ints[0]))
        return "";
      // The braces let several lookups in one function each have their own hint, and static keeps
      // it from one call to the next. The check above demands two reals per breakpoint: 5
      // breakpoints need exactly 10.
      return "{\n  static int hint = 0;\n\n  " + c.out(0) + " = orvel_law_lookup_1d(" + c.in(0) +
             ", " + c.real_array() + ", " + std::to_string(c.b.ints[0]) + ", " + c.ints(1) +
             " != 0, &hint);\n}\n";
    };
    // The output is computed from realPar[1] alone; the input counts for the shape but does not
    // appear in the call.
    t["integral"] = [](const Call& c) -> std::string {
      if (!c.shape(1, 1, 2)) return "";
      return c.out(0) + " = orvel_law_integral_output(" + c.real(1) + ");\n";
    };
    t["css"] = [](const Call& c) -> std::string {
      // One state, input and output; the layout indices are fixed: folded.
      const auto& i = c.b.ints;
      if (!c.shape(1, 1, 0, 8) || i[0] != 1 || i[1] != 1 || i[2] != 1) return "";
      // Integers 5, 6 and 7 are positions in the real array and become literal subscripts, so a
      // negative one or one past the end leaves the block to its dispatcher.
      for (std::size_t k : {5, 6, 7})
        if (i[k] < 0 || static_cast<std::size_t>(i[k]) >= c.b.real.size()) return "";
      // The law's arguments take the layout entries in the order 5, 7, 6: with 3, 4 and 5 stored
      // there, the call reads reals 3, 5 and 4.
      return c.out(0) + " = orvel_law_state_space_scalar(" + c.real(i[5]) + ", " + c.real(i[7]) +
             ", " + c.real(i[6]) + ", " + c.in(0) + ");\n";
    };
    t["zero_order_hold"] = [](const Call& c) -> std::string {
      if (!c.shape(1, 1)) return "";
      return c.out(0) + " = orvel_law_zero_order_hold_output(" + c.state("zero_order_hold") + ", " +
             c.in(0) + ");\n";
    };
    t["discrete_derivative"] = [](const Call& c) -> std::string {
      if (!c.shape(1, 1, 1)) return "";
      return c.out(0) + " = orvel_law_discrete_derivative_output(" +
             c.state("discrete_derivative") + ", " + c.in(0) + ", " + c.real(0) + ");\n";
    };
    // The output needs just the state. The one input and the real are still checked because the
    // update writer names both and relies on this check.
    t["first_order_filter"] = [](const Call& c) -> std::string {
      if (!c.shape(1, 1, 1)) return "";
      return c.out(0) + " = orvel_law_first_order_filter_output(" + c.state("first_order_filter") +
             ");\n";
    };
    t["discrete_integrator"] = [](const Call& c) -> std::string {
      if ((c.b.in.size() != 1 && c.b.in.size() != 2) || c.b.out.size() != 1 ||
          c.b.real.size() < 4 || c.b.ints.empty())
        return "";
      // The second input is an optional reset: when present it is compared with zero at run time,
      // otherwise a literal 0 is passed.
      const std::string reset = c.b.in.size() > 1 ? c.in(1) + " != 0.0" : "0";
      return c.out(0) + " = orvel_law_discrete_integrator_output(" +
             c.state("discrete_integrator") + ", " + c.real_array() + ", " + c.ints(0) + ", " +
             c.in(0) + ", " + reset + ");\n";
    };
    return t;
  }();
  return table;
}

// The update steps of the discrete blocks whose output has a law, on the
// same state.
const std::map<std::string, Writer>& update_writers() {
  // These writers check little themselves: law_call runs the output writer of the same type first
  // and goes no further when that one refuses the block.
  static const std::map<std::string, Writer> table = [] {
    std::map<std::string, Writer> t;
    t["zero_order_hold"] = [](const Call& c) -> std::string {
      // The output writer asks for no integer, so the check is made here. Without one, the output
      // still goes by law and the update by the dispatcher.
      if (c.b.ints.empty()) return "";
      return "orvel_law_zero_order_hold_update(" + c.state("zero_order_hold") + ", " + c.ints(0) +
             ");\n";
    };
    t["discrete_derivative"] = [](const Call& c) -> std::string {
      return "orvel_law_discrete_derivative_update(" + c.state("discrete_derivative") + ");\n";
    };
    t["first_order_filter"] = [](const Call& c) -> std::string {
      return "orvel_law_first_order_filter_update(" + c.state("first_order_filter") + ", " +
             c.real(0) + ", " + c.in(0) + ");\n";
    };
    t["discrete_integrator"] = [](const Call& c) -> std::string {
      return "orvel_law_discrete_integrator_update(" + c.state("discrete_integrator") + ", " +
             c.real_array() + ", " + c.ints(0) + ", " + c.in(0) + ");\n";
    };
    return t;
  }();
  return table;
}

}  // namespace

std::string law_call(const Block& block, std::size_t index, const std::string& table,
                     bool update) {
  const auto& chosen = update ? update_writers() : writers();
  const auto it = chosen.find(block.type);
  if (it == chosen.end()) return "";
  // An update by law only where the output is by law too (the same checks).
  if (update && law_call(block, index, table, false).empty()) return "";
  const std::string text = it->second(Call{block, index, table});
  // One statement per block: several go in braces.
  if (text.empty() || text[0] == '{' || text.find('\n') + 1 == text.size()) return text;
  // Several lanes arrive here as bare statements. In braces they are one statement, which a rate's
  // condition or a phase can treat as a unit.
  std::string braced = "{\n";
  for (std::size_t start = 0; start < text.size();) {
    // The loop relies on the text ending with a newline, as the writers' texts do. Without it find
    // would return npos, end would wrap to 0 and the loop would not advance.
    const std::size_t end = text.find('\n', start) + 1;
    braced += "  " + text.substr(start, end - start);
    start = end;
  }
  return braced + "}\n";
}

}  // namespace orvel::gen
