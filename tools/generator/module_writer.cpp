// Writes a model module: the block table, the signal variables, the
// parameter arrays, the four entry points and the model's table.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "generator.hpp"

namespace orvel::gen {

std::string number_text(double v) {
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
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

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string comment_text(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/') {
      out += "* /";
      ++i;
    } else if (s[i] == '\n') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// Words filled into comment lines of at most 79 columns.
std::string wrapped_comment(const std::string& text) {
  std::istringstream words(text);
  std::string word, line = "/*", out;
  while (words >> word) {
    if (line.size() + 1 + word.size() > 79 && line != "/*" && line != " *") {
      out += line + "\n";
      line = " *";
    }
    line += " " + word;
  }
  return out + line + " */\n";
}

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

std::string join(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : ", ") + i;
  return s;
}

}  // namespace

std::string module_text(const Model& m) {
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
  head += m.description.empty() ? "." : ": " + comment_text(m.description);
  if (head.back() != '.') head += '.';
  head += " " + std::to_string(m.blocks.size()) + " blocks, " + std::to_string(m.signals.size()) +
          " signals, sampling period " + number_text(m.tsamp) + " s";
  if (loop)
    head += "; the sub-step loop runs " + std::to_string(m.substeps) + " sub-steps of " +
            number_text(h) + " s per period";
  head += ". Written by orvel-gen from the diagram file: edit the diagram, not this module.";
  o << wrapped_comment(head);
  o << "#include \"blocks.h\"\n#include \"model_table.h\"\n#include \"orvel_host.h\"\n"
       "#include \"orvel_monitor.h\"\n\n";
  o << "python_block " << table << "[" << m.blocks.size() << "];\n";
  o << "orvel_model_ctx " << M << "_ctx;\n";
  o << "extern orvel_platform_model_ctx " << M << "_pt_ctx;\n\n";
  for (std::size_t k = 1; k <= m.signals.size(); ++k)
    o << "static double Node_" << k << " = 0.0;\n";
  o << "\n";

  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    const Block& b = m.blocks[i];
    o << "/* block " << i << ": " << b.name << " (" << b.type << ") */\n";
    if (!b.real.empty()) {
      std::vector<std::string> v, names;
      for (double x : b.real) v.push_back(number_text(x));
      for (const auto& n : b.real_labels) names.push_back(c_string(n));
      o << "static double realPar_" << i << "[] = {" << join(v) << "};\n";
      o << "static char *realParNames_" << i << "[] = {" << join(names) << "};\n";
    }
    if (!b.ints.empty()) {
      std::vector<std::string> v, names;
      for (long x : b.ints) v.push_back(std::to_string(x));
      for (const auto& n : b.int_labels) names.push_back(c_string(n));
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
  }
  o << "/* Blocks whose init completed, which the end pass ends, last first. */\n";
  o << "static int " << M << "_initialised = 0;\n\n";
  o << "void " << M << "_init(void)\n{\n";
  if (!m.blocks.empty()) o << "  int i;\n\n";
  o << "  " << M << "_initialised = 0;\n";
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    const Block& b = m.blocks[i];
    const std::string r = "  " + table + "[" + std::to_string(i) + "].";
    const std::string n = std::to_string(i);
    o << r << "nin = " << b.in.size() << ";\n";
    o << r << "nout = " << b.out.size() << ";\n";
    o << r << "nx = nx_" << n << ";\n";
    o << r << "u = " << (b.in.empty() ? "0" : "inptr_" + n) << ";\n";
    o << r << "y = " << (b.out.empty() ? "0" : "outptr_" + n) << ";\n";
    o << r << "realPar = " << (b.real.empty() ? "0" : "realPar_" + n) << ";\n";
    o << r << "realParNum = " << b.real.size() << ";\n";
    o << r << "realParNames = " << (b.real.empty() ? "0" : "realParNames_" + n) << ";\n";
    o << r << "intPar = " << (b.ints.empty() ? "0" : "intPar_" + n) << ";\n";
    o << r << "intParNum = " << b.ints.size() << ";\n";
    o << r << "intParNames = " << (b.ints.empty() ? "0" : "intParNames_" + n) << ";\n";
    o << r << "str = " << c_string(b.str) << ";\n";
    o << r << "ptrPar = 0;\n\n";
  }
  // A block's stop request during its init (a refusal, a device that cannot
  // start) ends the pass there; the end pass then ends only the blocks whose
  // init completed. A stop signal lets the pass finish: the loop then ends
  // before the first period.
  if (!m.blocks.empty()) {
    o << "  for (i = 0; i < " << count << "; i++) {\n";
    o << "    " << dispatchers << "[i](FLAG_INIT, &" << table << "[i]);\n";
    o << "    if (orvel_host_stop_published()) return;\n";
    o << "    " << M << "_initialised = i + 1;\n  }\n";
  }
  o << "}\n\n";

  auto call = [&](const char* indent, std::size_t i, const char* flag) {
    o << indent << m.blocks[i].type << "(" << flag << ", &" << table << "[" << i << "]);\n";
  };
  o << "void " << M << "_isr(double t)\n{\n";
  if (loop) o << "  int i;\n\n";
  for (std::size_t i = 0; i < m.blocks.size(); ++i) call("  ", i, "FLAG_OUTPUT");
  // The live monitor samples the signals as the recorders of this pass saw them.
  o << "  orvel_monitor_sample(t);\n";
  if (!discrete.empty()) {
    o << "\n";
    for (std::size_t i : discrete) call("  ", i, "FLAG_UPDATE");
  }
  if (loop) {
    o << "\n";
    for (std::size_t i : continuous)
      o << "  " << table << "[" << i << "].realPar[0] = " << number_text(h) << ";\n";
    o << "  for (i = 0; i < " << m.substeps << "; i++) {\n";
    for (std::size_t i : continuous) call("    ", i, "FLAG_OUTPUT");
    for (std::size_t i : substep) call("    ", i, "FLAG_OUTPUT");
    for (std::size_t i : continuous) call("    ", i, "FLAG_UPDATE");
    o << "  }\n";
  }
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
  auto infos = [&](const char* what, std::size_t i, bool is_int) {
    std::vector<std::string> v;
    for (const ParamEntry& p : parameter_entries(m.blocks[i], is_int)) {
      std::string e = "{";
      e += c_string(p.name);
      e += ", ";
      e += std::to_string(p.index);
      e += ", ";
      e += std::to_string(p.count);
      e += ", ";
      e += p.fixed ? "ORVEL_PARAM_FIXED" : p.live ? "ORVEL_PARAM_LIVE" : "0";
      e += "}";
      v.push_back(e);
    }
    if (v.empty()) return;
    o << "static const orvel_param_info " << what << "_" << i << "[] = {" << join(v) << "};\n";
  };
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    infos("realInfo", i, false);
    infos("intInfo", i, true);
  }
  o << "static const orvel_block_info " << M << "_blocks[] = {\n";
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    const Block& b = m.blocks[i];
    const std::string n = std::to_string(i);
    o << "  {" << c_string(b.name) << ", " << c_string(b.type) << ", &" << table << "[" << n
      << "], " << (b.real.empty() ? "0" : "realPar_" + n) << ", " << b.real.size() << ", "
      << (b.ints.empty() ? "0" : "intPar_" + n) << ", " << b.ints.size() << ", " << c_string(b.str)
      << ", " << (b.real.empty() ? "0" : "realInfo_" + n) << ", "
      << (b.ints.empty() ? "0" : "intInfo_" + n) << "},\n";
  }
  o << "};\n";
  if (!m.signals.empty()) {
    o << "static const orvel_signal_info " << M << "_signals[] = {\n";
    for (std::size_t k = 0; k < m.signals.size(); ++k)
      o << "  {" << c_string(m.signals[k]) << ", &Node_" << k + 1 << "},\n";
    o << "};\n";
  }
  o << "const orvel_model_table " << M << "_table = {" << c_string(M) << ", "
    << number_text(m.tsamp) << ", " << m.blocks.size() << ", " << M << "_blocks, "
    << m.signals.size() << ", " << (m.signals.empty() ? "0" : M + "_signals") << "};\n";
  return o.str();
}

}  // namespace orvel::gen
