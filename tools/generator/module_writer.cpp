// Writes a model module: the block table, the signal variables, the
// parameter arrays, the four entry points and the model's table.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "c_text.hpp"
#include "generator.hpp"

namespace orvel::gen {

std::string number_text(double v) {
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  if (std::isinf(v)) return v < 0 ? "-INFINITY" : "INFINITY";  // <math.h>, included where used
  char buf[64];
  // Shortest round-trip digits in scientific form: "d.ddde+XX".
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  std::string sign;
  if (s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  const std::size_t e = s.find('e');
  std::string digits = s.substr(0, e);
  const int exponent = std::atoi(s.c_str() + e + 1);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  if (exponent < -4 || exponent >= 16) {
    std::string m = digits.substr(0, 1);
    if (digits.size() > 1) m += "." + digits.substr(1);
    const int a = std::abs(exponent);
    return sign + m + "e" + (exponent < 0 ? "-" : "+") + (a < 10 ? "0" : "") + std::to_string(a);
  }
  std::string out;
  if (exponent < 0) {
    out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    const std::size_t int_digits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= int_digits)
      out = digits + std::string(int_digits - digits.size(), '0') + ".0";
    else out = digits.substr(0, int_digits) + "." + digits.substr(int_digits);
  }
  return sign + out;
}

namespace {

// Words filled into comment lines of at most 79 columns.
std::string wrapped_comment(const std::string& text) {
  std::istringstream words(text);
  std::string word, line = "/*", out;
  while (words >> word) {
    // A line holding only its opening mark is never flushed, so a word too long for the width gets
    // a line of its own instead of leaving an empty one before it.
    if (line.size() + 1 + word.size() > 79 && line != "/*" && line != " *") {
      out += line + "\n";
      line = " *";
    }
    line += " " + word;
  }
  return out + line + " */\n";
}

// Every line of a statement group indented.
std::string indented(const std::string& lines, const std::string& indent) {
  std::string out;
  std::size_t start = 0;
  while (start < lines.size()) {
    const std::size_t end = lines.find('\n', start);
    out += (end == start ? "" : indent) + lines.substr(start, end - start + 1);
    start = end + 1;
  }
  return out;
}

// Blocks per function of a long phase.
constexpr std::size_t kBlocksPerPart = 256;

// A comma-separated list broken into lines of at most 79 columns.
std::string wrapped_list(const std::string& list, const std::string& indent) {
  std::istringstream items(list);
  std::string item, line = indent, out;
  while (items >> item) {
    if (line.size() + 1 + item.size() > 79 && line != indent) {
      out += line + "\n";
      line = indent;
    }
    line += (line == indent ? "" : " ") + item;
  }
  return out + line + "\n";
}

// The separator depends on whether anything has been written yet, so items must not be empty
// strings; quoted names, numbers and braces never are.
std::string join(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : ", ") + i;
  return s;
}

}  // namespace

std::string module_text(const Model& m, const ModuleOptions& options) {
  const std::string& M = m.name;
  const std::string table = "block_" + M;
  std::vector<std::size_t> continuous, substep, discrete;
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    const Block& b = m.blocks[i];
    if (b.block_type->continuous_state) continuous.push_back(i);
    else if (b.substep) substep.push_back(i);
    if (b.block_type->discrete_update) discrete.push_back(i);
  }
  const bool loop = !continuous.empty() || !substep.empty();
  const double h = m.tsamp / m.substeps;

  std::ostringstream o;
  std::string head = "Generated model module of the diagram " + M;
  head += m.description.empty() ? "." : ": " + c_comment(m.description);
  if (head.back() != '.') head += '.';
  head += " " + std::to_string(m.blocks.size()) + " blocks, " + std::to_string(m.signals.size()) +
          " signals, sampling period " + number_text(m.tsamp) + " s";
  if (loop)
    head += "; the sub-step loop runs " + std::to_string(m.substeps) + " sub-steps of " +
            number_text(h) + " s per period";
  head += ". Written by orvel-gen from the diagram file: edit the diagram, not this module.";
  o << wrapped_comment(head);
  const bool infinite = std::any_of(m.blocks.begin(), m.blocks.end(), [](const Block& b) {
    return std::any_of(b.real.begin(), b.real.end(), [](double x) { return std::isinf(x); });
  });
  if (infinite) o << "#include <math.h>\n";
  // Outputs by the blocks' laws where they have one, unless asked otherwise.
  std::vector<std::string> laws(m.blocks.size()), update_laws(m.blocks.size());
  if (!options.dispatch)
    for (std::size_t i = 0; i < m.blocks.size(); ++i) {
      laws[i] = law_call(m.blocks[i], i, table);
      update_laws[i] = law_call(m.blocks[i], i, table, true);
    }
  const bool any_law =
      std::any_of(laws.begin(), laws.end(), [](const std::string& l) { return !l.empty(); });
  o << "#include \"blocks.h\"\n#include \"model_table.h\"\n#include \"orvel_host.h\"\n"
       "#include \"orvel_monitor.h\"\n";
  if (any_law) o << "#include \"orvel_laws.h\"\n";
  o << "\n";
  o << "python_block " << table << "[" << m.blocks.size() << "];\n";
  o << "orvel_model_ctx " << M << "_ctx;\n";
  o << "extern orvel_platform_model_ctx " << M << "_pt_ctx;\n\n";
  for (std::size_t k = 1; k <= m.signals.size(); ++k)
    o << "static double Node_" << k << " = 0.0;\n";
  o << "\n";
  // Several rates: the period count, modulo the common cycle of the rates,
  // says which blocks run in this period. Rates whose cycle is beyond 10^15
  // periods let the 64-bit count run on instead (it wraps after 5e5 years
  // at 1 MHz).
  const bool multirate =
      std::any_of(m.blocks.begin(), m.blocks.end(), [](const Block& b) { return b.every > 1; });
  unsigned long long cycle = 1;
  for (const Block& b : m.blocks) {
    const auto every = static_cast<unsigned long long>(std::max(b.every, 1));
    if (cycle != 0) cycle = cycle / std::gcd(cycle, every) > 1000000000000000ULL / every
                                ? 0
                                : cycle / std::gcd(cycle, every) * every;
  }
  const std::string tick = M + "_tick";
  if (multirate)
    o << "/* Periods since init" << (cycle != 0 ? ", modulo " + std::to_string(cycle) : "")
      << ": a block with a rate runs when its\n"
      << " * tick falls in this period and holds its outputs in between. */\n"
      << "static unsigned long long " << tick << " = 0;\n\n";

  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    const Block& b = m.blocks[i];
    o << "/* block " << i << ": " << c_comment(b.name) << " (" << c_comment(b.type) << ") */\n";
    if (!b.real.empty()) {
      std::vector<std::string> v, names;
      for (double x : b.real) v.push_back(number_text(x));
      for (const auto& n : b.real_labels) names.push_back(c_string_literal(n));
      o << "static double realPar_" << i << "[] = {" << join(v) << "};\n";
      o << "static char *realParNames_" << i << "[] = {" << join(names) << "};\n";
    }
    if (!b.ints.empty()) {
      std::vector<std::string> v, names;
      for (long x : b.ints) v.push_back(std::to_string(x));
      for (const auto& n : b.int_labels) names.push_back(c_string_literal(n));
      o << "static int intPar_" << i << "[] = {" << join(v) << "};\n";
      o << "static char *intParNames_" << i << "[] = {" << join(names) << "};\n";
    }
    o << "static int nx_" << i << "[2] = {" << (b.block_type->continuous_state ? 1 : 0) << ", 0};\n";
    auto pointers = [&](const char* what, const std::vector<int>& sig) {
      if (sig.empty()) return;
      std::vector<std::string> v;
      for (int k : sig) v.push_back("&Node_" + std::to_string(k + 1));
      o << "static void *" << what << "_" << i << "[] = {" << join(v) << "};\n";
    };
    pointers("inptr", b.in);
    pointers("outptr", b.out);
  }

  o << "\ndouble " << M << "_get_tsamp(void)\n{\n  return " << number_text(m.tsamp) << ";\n}\n\n";

  // The dispatchers in table order, for the init and end passes.
  const std::string dispatchers = M + "_dispatchers";
  const std::string count = std::to_string(m.blocks.size());
  if (!m.blocks.empty()) {
    std::vector<std::string> names;
    for (const Block& b : m.blocks) names.push_back(b.type);
    o << "static orvel_dispatcher *const " << dispatchers << "[" << count << "] = {\n";
    o << wrapped_list(join(names), "  ") << "};\n";
    if (multirate) {
      std::vector<std::string> every;
      for (const Block& b : m.blocks) every.push_back(std::to_string(b.every));
      o << "/* Each block's rate in periods, for the init pass. */\n";
      o << "static const int " << M << "_every[" << count << "] = {\n"
        << wrapped_list(join(every), "  ") << "};\n";
    }
  }
  o << "/* Blocks whose init completed, which the end pass ends, last first. */\n";
  o << "static int " << M << "_initialised = 0;\n\n";
  // The records as a constant template that init copies: a static
  // initializer costs the compiler time linear in the blocks (assigning the
  // fields in the init function does not), and a second init starts again
  // from the same records.
  o << "/* The records before the init pass; " << M
    << "_init copies them into the table. */\n";
  o << "static const python_block " << table << "_start[" << m.blocks.size() << "] = {\n";
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    const Block& b = m.blocks[i];
    const std::string n = std::to_string(i);
    o << "  {.nin = " << b.in.size() << ", .nout = " << b.out.size() << ", .nx = nx_" << n
      << ", .u = " << (b.in.empty() ? "0" : "inptr_" + n)
      << ", .y = " << (b.out.empty() ? "0" : "outptr_" + n)
      << ", .realPar = " << (b.real.empty() ? "0" : "realPar_" + n)
      << ", .realParNum = " << b.real.size()
      << ", .intPar = " << (b.ints.empty() ? "0" : "intPar_" + n)
      << ", .intParNum = " << b.ints.size() << ", .str = " << c_string_literal(b.str)
      << ", .realParNames = " << (b.real.empty() ? "0" : "realParNames_" + n)
      << ", .intParNames = " << (b.ints.empty() ? "0" : "intParNames_" + n) << "},\n";
  }
  o << "};\n\n";

  // Each phase is a list of statement groups, one per block. A phase of more
  // blocks than one part holds goes into parts of its own that the phase
  // calls: the optimiser's time grows faster than a function's length, and
  // parts keep it linear in the blocks.
  // A block with a rate computes and updates only in its periods.
  auto on_tick = [&](std::size_t i, const std::string& statements) {
    const Block& b = m.blocks[i];
    if (b.every <= 1) return statements;
    return "if (" + tick + " % " + std::to_string(b.every) + " == " + std::to_string(b.offset) +
           ") {\n" + indented(statements, "  ") + "}\n";
  };
  auto call = [&](std::size_t i, const char* flag) {
    const std::string text =
        m.blocks[i].type + "(" + flag + ", &" + table + "[" + std::to_string(i) + "]);\n";
    const bool periodic = std::string(flag) == "FLAG_OUTPUT" || std::string(flag) == "FLAG_UPDATE";
    return periodic ? on_tick(i, text) : text;
  };
  int parts = 0;
  auto phase = [&](const std::vector<std::string>& groups, const std::string& indent) {
    std::string body;
    if (groups.size() <= kBlocksPerPart) {
      for (const auto& g : groups) body += indented(g, indent);
      return body;
    }
    if (parts == 0)
      o << "/* Parts of the long phases, kept apart so that the compiler's time stays\n"
           " * linear in the number of blocks. */\n"
           "#if defined(__GNUC__)\n#define ORVEL_PART __attribute__((noinline))\n#else\n"
           "#define ORVEL_PART\n#endif\n\n";
    for (std::size_t first = 0; first < groups.size(); first += kBlocksPerPart) {
      const std::string name = M + "_part_" + std::to_string(parts++);
      o << "static ORVEL_PART void " << name << "(void)\n{\n";
      for (std::size_t k = first; k < std::min(groups.size(), first + kBlocksPerPart); ++k)
        o << indented(groups[k], "  ");
      o << "}\n\n";
      body += indent + name + "();\n";
    }
    return body;
  };
  // A block's group is one statement (a call, or a law's statements in
  // braces), so that a condition on the block (a rate) can wrap it whole.
  auto calls = [&](const std::vector<std::size_t>& blocks, const char* flag) {
    std::vector<std::string> groups;
    const std::string f = flag;
    for (std::size_t i : blocks) {
      const std::string& law = f == "FLAG_OUTPUT" ? laws[i] : f == "FLAG_UPDATE" ? update_laws[i] : "";
      groups.push_back(law.empty() ? call(i, flag) : on_tick(i, law));
    }
    return groups;
  };
  std::vector<std::size_t> all(m.blocks.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;

  o << "void " << M << "_init(void)\n{\n";
  if (!m.blocks.empty()) o << "  int i;\n\n";
  o << "  " << M << "_initialised = 0;\n";
  // A block's stop request during its init (a refusal, a device that cannot
  // start) ends the pass there; the end pass then ends only the blocks whose
  // init completed. A stop signal lets the pass finish: the loop then ends
  // before the first period.
  if (!m.blocks.empty()) {
    o << "  for (i = 0; i < " << count << "; i++) " << table << "[i] = " << table << "_start[i];\n";
    if (multirate) o << "  " << tick << " = 0;\n";
    o << "  for (i = 0; i < " << count << "; i++) {\n";
    // get_Tsamp answers a block with a rate its own period while it initialises.
    if (multirate) o << "    orvel_set_block_rate(" << M << "_every[i]);\n";
    o << "    " << dispatchers << "[i](FLAG_INIT, &" << table << "[i]);\n";
    if (multirate) o << "    orvel_set_block_rate(1);\n";
    o << "    if (orvel_host_stop_published()) return;\n";
    o << "    " << M << "_initialised = i + 1;\n  }\n";
  }
  o << "}\n\n";

  const std::string outputs = phase(calls(all, "FLAG_OUTPUT"), "  ");
  const std::string updates = phase(calls(discrete, "FLAG_UPDATE"), "  ");
  std::string sub_steps;
  if (loop) {
    std::vector<std::string> round = calls(continuous, "FLAG_OUTPUT");
    for (auto& g : calls(substep, "FLAG_OUTPUT")) round.push_back(g);
    for (auto& g : calls(continuous, "FLAG_UPDATE")) round.push_back(g);
    sub_steps = phase(round, "    ");
  }
  o << "void " << M << "_isr(double t)\n{\n";
  if (loop) o << "  int i;\n\n";
  o << outputs;
  // The live monitor samples the signals as the recorders of this pass saw them.
  o << "  orvel_monitor_sample(t);\n";
  if (!discrete.empty()) o << "\n" << updates;
  if (loop) {
    o << "\n";
    for (std::size_t i : continuous)
      o << "  " << table << "[" << i << "].realPar[0] = " << number_text(h) << ";\n";
    o << "  for (i = 0; i < " << m.substeps << "; i++) {\n" << sub_steps << "  }\n";
  }
  if (multirate)
    o << "  " << tick << " = "
      << (cycle != 0 ? tick + " + 1 == " + std::to_string(cycle) + "ULL ? 0 : " : "") << tick
      << " + 1;\n";
  o << "}\n\n";

  // Last first: a block ends before the blocks it may rely on (a drive
  // before the bus it talks through).
  o << "void " << M << "_end(void)\n{\n";
  if (!m.blocks.empty()) {
    o << "  int i = " << M << "_initialised;\n\n";
    o << "  " << M << "_initialised = 0;\n";
    o << "  while (i-- > 0) " << dispatchers << "[i](FLAG_END, &" << table << "[i]);\n";
  }
  o << "}\n\n";

  // The model's table: names for the runtime and for tools.
  o << "/* The model described for the runtime and tools: blocks with their\n"
       " * parameter arrays and the catalogue's names of every entry, signals with\n"
       " * their variables. */\n";
  // Blocks of the same type and sizes share one array of entry names: the
  // first block that needs it names it (thousands of identical constants
  // cost the compiler time that grows faster than their number).
  std::map<std::string, std::string> info_by_text;
  std::vector<std::string> real_info(m.blocks.size(), "0"), int_info(m.blocks.size(), "0");
  auto infos = [&](const char* what, std::size_t i, bool is_int) {
    std::vector<std::string> v;
    for (const ParamEntry& p : parameter_entries(m.blocks[i], is_int)) {
      std::string e = "{";
      e += c_string_literal(p.name);
      e += ", ";
      e += std::to_string(p.index);
      e += ", ";
      e += std::to_string(p.count);
      e += ", ";
      e += p.fixed ? "ORVEL_PARAM_FIXED" : p.live ? "ORVEL_PARAM_LIVE" : "0";
      e += "}";
      v.push_back(e);
    }
    if (v.empty()) return std::string("0");
    const std::string text = join(v);
    auto [at, added] = info_by_text.try_emplace(text, std::string(what) + "_" + std::to_string(i));
    if (added)
      o << "static const orvel_param_info " << at->second << "[] = {" << text << "};\n";
    return at->second;
  };
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    real_info[i] = infos("realInfo", i, false);
    int_info[i] = infos("intInfo", i, true);
  }
  o << "static const orvel_block_info " << M << "_blocks[] = {\n";
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    const Block& b = m.blocks[i];
    const std::string n = std::to_string(i);
    o << "  {" << c_string_literal(b.name) << ", " << c_string_literal(b.type) << ", &" << table << "[" << n
      << "], " << (b.real.empty() ? "0" : "realPar_" + n) << ", " << b.real.size() << ", "
      << (b.ints.empty() ? "0" : "intPar_" + n) << ", " << b.ints.size() << ", " << c_string_literal(b.str)
      << ", " << real_info[i] << ", " << int_info[i];
    o << ", " << b.every << ", " << b.offset;
    o << "},\n";
  }
  o << "};\n";
  if (!m.signals.empty()) {
    o << "static const orvel_signal_info " << M << "_signals[] = {\n";
    for (std::size_t k = 0; k < m.signals.size(); ++k)
      o << "  {" << c_string_literal(m.signals[k]) << ", &Node_" << k + 1 << "},\n";
    o << "};\n";
  }
  if (!m.parameters.empty()) {
    o << "static const orvel_diagram_parameter " << M << "_parameters[] = {\n";
    for (const auto& [name, value] : m.parameters)
      o << "  {" << c_string_literal(name) << ", " << number_text(value) << "},\n";
    o << "};\n";
  }
  o << "const orvel_model_table " << M << "_table = {" << c_string_literal(M) << ", "
    << number_text(m.tsamp) << ", " << m.blocks.size() << ", " << M << "_blocks, "
    << m.signals.size() << ", " << (m.signals.empty() ? "0" : M + "_signals") << ", "
    << m.parameters.size() << ", " << (m.parameters.empty() ? "0" : M + "_parameters") << "};\n";
  return o.str();
}

}  // namespace orvel::gen
