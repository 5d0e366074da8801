// The `fmu:` section of a diagram, and what an exported FMI 2.0
// co-simulation unit is made of besides the model module: its
// modelDescription.xml and the table that maps value references onto the
// model table.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

#include <cmath>

#include "c_text.hpp"
#include "generator.hpp"

namespace orvel::gen {

namespace {

// xs:double spells the infinities INF and -INF.
std::string xml_number(double v) {
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  return number_text(v);
}

// A content-derived identifier: two 64-bit FNV-1a hashes of the diagram's
// text, laid out as a GUID. The same diagram always gives the same unit id.
std::string guid_of(const std::string& text) {
  // The hashes differ in their start value and in the bytes they see, since the second flips some
  // bits of each. Both rely on unsigned 64-bit multiplication wrapping around.
  std::uint64_t h1 = 0xcbf29ce484222325ull, h2 = 0x84222325cbf29ce4ull;
  for (const unsigned char c : text) {
    h1 = (h1 ^ c) * 0x100000001b3ull;
    h2 = (h2 ^ (c ^ 0x5a)) * 0x100000001b3ull;
  }
  std::ostringstream o;
  // setw holds for the next number only and is repeated, while the zero fill stays set; without
  // padding a group with leading zeros would come out short. h1 gives 8, 4 and 4 digits, h2 gives
  // 4 and 12.
  o << std::hex << std::setfill('0') << '{' << std::setw(8) << (h1 >> 32) << '-' << std::setw(4)
    << ((h1 >> 16) & 0xffff) << '-' << std::setw(4) << (h1 & 0xffff) << '-' << std::setw(4)
    << (h2 >> 48) << '-' << std::setw(12) << (h2 & 0xffffffffffffull) << '}';
  return o.str();
}

// FMI 2.0's structured convention, without quoted names and der():
// identifiers with optional [i,j,...] indices, joined by dots.
bool is_structured_name(const std::string& name) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  const std::size_t n = name.size();
  for (;;) {
    if (i == n || !letter(name[i])) return false;  // an identifier ...
    while (i < n && (letter(name[i]) || digit(name[i]))) ++i;
    if (i < n && name[i] == '[') {  // ... with optional indices [i,j,...]
      // Each turn steps over the '[' or the ',' and then needs at least one digit, so "[1,]" is
      // refused.
      do {
        ++i;
        if (i == n || !digit(name[i])) return false;
        while (i < n && digit(name[i])) ++i;
      } while (i < n && name[i] == ',');
      if (i == n || name[i] != ']') return false;
      ++i;
    }
    if (i == n) return true;
    if (name[i] != '.') return false;  // ... joined by dots
    // After the dot the loop starts again and demands a letter, which is what refuses a trailing
    // dot.
    ++i;
  }
}

// Gives the first signal of that name, or -1, which the caller must test before using it as an
// index.
int signal_index(const Model& m, const std::string& name) {
  for (std::size_t k = 0; k < m.signals.size(); ++k)
    if (m.signals[k] == name) return static_cast<int>(k);
  return -1;
}

int driver_of(const Model& m, int signal) {
  for (std::size_t i = 0; i < m.blocks.size(); ++i)
    for (const int s : m.blocks[i].out)
      if (s == signal) return static_cast<int>(i);
  return -1;
}

// A missing key and a value that is a list or map both give the empty text, so callers cannot tell
// them apart and treat both as not given.
std::string text_of(const YAML::Node& n, const char* key) {
  const YAML::Node v = n[key];
  return v && v.IsScalar() ? v.Scalar() : std::string();
}

}  // namespace

// Collects as many diagnostics as it can instead of stopping at the first, then returns a result
// only if it added none. Without an fmu section it returns nullopt and adds nothing, so a caller
// tells the two cases apart by the diagnostics.
std::optional<FmuExport> read_fmu_section(const std::string& path, const Model& m,
                                          std::vector<Diagnostic>& diagnostics) {
  // Binary mode keeps the bytes as they are in the file, so the hash below sees the exact text,
  // comments and line endings included.
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  const YAML::Node root = YAML::Load(content.str());  // read before: known to parse
  const YAML::Node section = root["fmu"];
  if (!section) return std::nullopt;
  // The list may already hold messages from earlier checks; only growth beyond this size counts as
  // a failure of this section.
  const std::size_t errors_before = diagnostics.size();
  auto error = [&](const YAML::Node& at, const std::string& message) {
    diagnostics.push_back(Diagnostic{place_of(path, at), message});
  };
  FmuExport fmu;
  fmu.guid = guid_of(content.str());
  if (!section.IsMap()) {
    error(section, "fmu: expected a map with inputs, outputs and parameters");
    return std::nullopt;
  }
  for (const auto& kv : section) {
    const std::string k = kv.first.Scalar();
    if (k != "inputs" && k != "outputs" && k != "parameters" && k != "outputs_at")
      error(kv.first,
            "unknown key '" + k + "' in fmu (known keys: inputs, outputs, parameters, outputs_at)");
  }
  const YAML::Node outputs_at = section["outputs_at"];
  if (outputs_at) {
    // An outputs_at key without a scalar value gives the empty text here and is refused below, not
    // taken as the default.
    const std::string when = outputs_at.IsScalar() ? outputs_at.Scalar() : "";
    if (when == "step_end") fmu.outputs_at_step_end = true;
    else if (when != "last_period")
      error(outputs_at, "fmu: outputs_at is last_period (the default) or step_end");
  }
  // The description holds these texts as XML attributes: text that XML
  // cannot hold is refused here, where the diagram can be pointed at.
  auto xml_ok = [&](const YAML::Node& at, const char* what, const std::string& text) {
    if (xml_representable(text)) return true;
    error(at, std::string("fmu: ") + what +
                  " holds a control character or bytes that are not UTF-8, which "
                  "modelDescription.xml cannot hold");
    return false;
  };
  if (const YAML::Node d = root["description"]) xml_ok(d, "the model's description", m.description);
  std::set<std::string> names;
  // The one way into fmu.variables: it checks the texts first and the name last, so a variable
  // refused for its texts does not reserve its name. One set serves all three lists, so a signal
  // listed both as input and as output is refused as named twice.
  auto add = [&](FmuVariable v, const YAML::Node& at) {
    // Points the message at the field itself when it was written, else at the whole item; a
    // parameter has no signal key, so a bad name is reported at its item.
    auto field = [&](const char* key) {
      const YAML::Node n = at[key];
      return n ? n : at;
    };
    if (!xml_ok(field("signal"), "the name", v.name) ||
        !xml_ok(field("description"), "the description", v.description) ||
        !xml_ok(field("unit"), "the unit", v.unit))
      return;
    if (!names.insert(v.name).second) {
      error(at, "fmu: '" + v.name + "' is named twice");
      return;
    }
    fmu.variables.push_back(std::move(v));
  };
  // Inputs go before outputs, and parameters follow below. Value references and the XML indices
  // both follow from this order.
  for (const bool is_input : {true, false}) {
    const YAML::Node list = section[is_input ? "inputs" : "outputs"];
    if (!list) continue;
    if (!list.IsSequence()) {
      error(list, std::string("fmu: ") + (is_input ? "inputs" : "outputs") + " must be a list");
      continue;
    }
    for (const YAML::Node& item : list) {
      const std::string name = text_of(item, "signal");
      if (name.empty()) {
        error(item, "fmu: each input and output names its signal (signal: NAME)");
        continue;
      }
      FmuVariable v;
      v.causality = is_input ? FmuVariable::input : FmuVariable::output;
      v.name = name;
      v.description = text_of(item, "description");
      v.unit = text_of(item, "unit");
      v.signal = signal_index(m, name);
      if (v.signal < 0) {
        error(item["signal"], "fmu: no output drives a signal named '" + name + "'");
        continue;
      }
      // An input takes over the value of a constant block, so the variable keeps both the signal
      // and the block, and its start value is the constant's own first real parameter. Slot stays
      // 0, the position of that same value.
      if (is_input) {
        v.block = driver_of(m, v.signal);
        if (v.block < 0 || m.blocks[v.block].type != "constant") {
          error(item["signal"], "fmu: input '" + name +
                                    "' must be driven by a constant block, whose value the input "
                                    "replaces; it is driven by " +
                                    (v.block < 0 ? std::string("no block")
                                                 : "'" + m.blocks[v.block].name + "' (" +
                                                       m.blocks[v.block].type + ")"));
          continue;
        }
        v.start = m.blocks[v.block].real.at(0);
      }
      add(std::move(v), item);
    }
  }
  if (const YAML::Node list = section["parameters"]) {
    if (!list.IsSequence()) error(list, "fmu: parameters must be a list");
    // The sequence test sits in the loop condition, so a section that is not a list is reported
    // once and its items are skipped.
    for (std::size_t n = 0; list.IsSequence() && n < list.size(); ++n) {
      const YAML::Node item = list[n];
      const std::string block = text_of(item, "block");
      int bi = -1;
      for (std::size_t i = 0; i < m.blocks.size(); ++i)
        if (m.blocks[i].name == block) bi = static_cast<int>(i);
      if (bi < 0) {
        error(item, "fmu: parameters: no block named '" + block + "'");
        continue;
      }
      const Block& b = m.blocks[bi];
      // The presence of the int key selects the integer array; if an item gives both int and real,
      // int wins.
      const bool integer = static_cast<bool>(item["int"]);
      const YAML::Node pos = integer ? item["int"] : item["real"];
      long slot = -1;
      // A missing position, or one that does not read as a whole number such as 1.5, becomes -1
      // and falls into the range error below, so both share one message.
      try {
        slot = pos ? pos.as<long>() : -1;
      } catch (const YAML::Exception&) { slot = -1; }
      const std::size_t size = integer ? b.ints.size() : b.real.size();
      // The sign is tested first, because a negative slot cast to an unsigned type would turn into
      // a huge number. A block with no parameters of this kind has size 0 and refuses every slot.
      if (slot < 0 || static_cast<std::size_t>(slot) >= size) {
        error(pos ? pos : item, "fmu: parameters: '" + block + "' has " + std::to_string(size) +
                                    (integer ? " integer" : " real") +
                                    " parameters; give real: K or int: K with K below that");
        continue;
      }
      // The slot is a position in the flat array; the entry gives it the catalogue's name and says
      // whether it may change.
      const ParamEntry e = parameter_entries(b, integer).at(static_cast<std::size_t>(slot));
      if (e.fixed) {
        error(pos, "fmu: parameters: " + block + "." + e.name +
                       " is fixed (a size, a layout index or state the block keeps)");
        continue;
      }
      FmuVariable v;
      v.causality = FmuVariable::parameter;
      // An entry of an array gets its index: with block pid, name D, count 4 and index 2 the
      // variable is "pid.D[2]"; with count 1 it is plain "pid.D".
      v.name = block + "." + e.name + (e.count > 1 ? "[" + std::to_string(e.index) + "]" : "");
      v.description = text_of(item, "description");
      v.unit = text_of(item, "unit");
      v.block = bi;
      v.slot = slot;
      v.integer = integer;
      v.start = integer ? static_cast<double>(b.ints[slot]) : b.real[slot];
      add(std::move(v), item);
    }
  }
  // At the step's end the inputs of that moment are not known yet: only
  // outputs whose drivers read their state alone can be given there.
  for (const FmuVariable& v : fmu.variables) {
    if (!fmu.outputs_at_step_end || v.causality != FmuVariable::output) continue;
    const int d = driver_of(m, v.signal);
    const BlockType& t = *m.blocks[d].block_type;
    // This looks at the block type as the catalogue gives it, not at fed_through, so a block whose
    // parameters happen to cut its inputs is still refused.
    if (t.feedthrough != Feedthrough::none || !t.discrete_update) {
      error(outputs_at,
            "fmu: outputs_at: step_end needs every output driven by a block whose "
            "output is its state alone (feedthrough none, discrete update); '" +
                v.name + "' is driven by '" + m.blocks[d].name + "' (" + m.blocks[d].type + ")");
    } else if (std::find(fmu.output_drivers.begin(), fmu.output_drivers.end(), d) ==
               fmu.output_drivers.end()) {
      // A block that drives several listed outputs is entered once, so its output call runs once
      // per step end.
      fmu.output_drivers.push_back(d);
    }
  }
  // Variables come in the order of the section; sorting the block indices restores table order for
  // the calls.
  std::sort(fmu.output_drivers.begin(), fmu.output_drivers.end());
  if (diagnostics.size() != errors_before) return std::nullopt;
  // Numbers are given only once the list is final, from 1 without gaps. Both writers below read
  // them from here, which keeps the XML and the C table in agreement.
  unsigned vr = 1;
  for (FmuVariable& v : fmu.variables) v.value_reference = vr++;
  return fmu;
}

// Writes the elements in the order the FMI 2.0 schema fixes. Needs a result of read_fmu_section,
// whose texts are known to fit in XML and whose value references are set.
std::string fmu_description_text(const Model& m, const FmuExport& fmu) {
  std::ostringstream o;
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<fmiModelDescription fmiVersion=\"2.0\" modelName=\"" << xml_attribute(m.name)
    << "\" guid=\"" << fmu.guid << "\"";
  if (!m.description.empty()) o << " description=\"" << xml_attribute(m.description) << "\"";
  // Structured names only when every name follows that convention's rules
  // (a signal may be named with any text); an importer may split them.
  const bool structured =
      std::all_of(fmu.variables.begin(), fmu.variables.end(),
                  [](const FmuVariable& v) { return is_structured_name(v.name); });
  o << " generationTool=\"orvel-gen\" variableNamingConvention=\""
    << (structured ? "structured" : "flat") << "\""
    << " numberOfEventIndicators=\"0\">\n"
    // The module's signals are process-wide variables: one instance per process.
    << "  <CoSimulation modelIdentifier=\"" << xml_attribute(m.name) << "\""
    << " canHandleVariableCommunicationStepSize=\"true\" canInterpolateInputs=\"false\""
    << " maxOutputDerivativeOrder=\"0\" canRunAsynchronuously=\"false\""
    << " canBeInstantiatedOnlyOncePerProcess=\"true\" canNotUseMemoryManagementFunctions=\"true\""
    << " canGetAndSetFMUstate=\"false\" canSerializeFMUstate=\"false\""
    << " providesDirectionalDerivative=\"false\"/>\n";
  // The set drops duplicates, so a unit shared by several variables is defined once, and the
  // definitions come out sorted.
  std::set<std::string> units;
  for (const FmuVariable& v : fmu.variables)
    if (!v.unit.empty()) units.insert(v.unit);
  // The schema wants at least one unit inside UnitDefinitions, so the element is left out when
  // there are none.
  if (!units.empty()) {
    o << "  <UnitDefinitions>\n";
    for (const std::string& u : units) o << "    <Unit name=\"" << xml_attribute(u) << "\"/>\n";
    o << "  </UnitDefinitions>\n";
  }
  o << "  <DefaultExperiment startTime=\"0\" stepSize=\"" << number_text(m.tsamp) << "\"/>\n"
    << "  <ModelVariables>\n";
  // Holds positions in the variable list counted from 1, as the Unknown elements need them; these
  // are not value references, even though the numbering runs alike.
  std::vector<std::size_t> outputs;
  for (std::size_t i = 0; i < fmu.variables.size(); ++i) {
    const FmuVariable& v = fmu.variables[i];
    o << "    <!-- index " << i + 1 << " -->\n"
      << "    <ScalarVariable name=\"" << xml_attribute(v.name) << "\" valueReference=\""
      << v.value_reference << "\"";
    if (!v.description.empty()) o << " description=\"" << xml_attribute(v.description) << "\"";
    const char* type = v.integer ? "Integer" : "Real";
    // The reader stored an integer start as a double; it is turned back into a whole number so
    // that it prints as 3 and not 3.0.
    std::string start =
        v.integer ? std::to_string(static_cast<long>(v.start)) : xml_number(v.start);
    // Each case leaves the type element open, so that the unit and the closing can follow for all
    // of them below.
    switch (v.causality) {
      case FmuVariable::input:
        o << " causality=\"input\" variability=\"discrete\">\n      <" << type << " start=\""
          << start << "\"";
        break;
      // FMI 2.0 allows no start value together with initial="calculated", so none is written for
      // an output.
      case FmuVariable::output:
        outputs.push_back(i + 1);
        o << " causality=\"output\" variability=\"discrete\" initial=\"calculated\">\n      <"
          << type;
        break;
      case FmuVariable::parameter:
        o << " causality=\"parameter\" variability=\"fixed\" initial=\"exact\">\n      <" << type
          << " start=\"" << start << "\"";
        break;
    }
    // Only Real has a unit attribute in FMI 2.0, so an integer parameter's unit is not written on
    // its element.
    if (!v.unit.empty() && !v.integer) o << " unit=\"" << xml_attribute(v.unit) << "\"";
    o << "/>\n    </ScalarVariable>\n";
  }
  o << "  </ModelVariables>\n  <ModelStructure>\n";
  if (!outputs.empty()) {
    // In FMI 2.0 an empty dependencies list states that there are none, while leaving the
    // attribute out means the output may depend on everything. The default mode therefore leaves
    // it out.
    o << "    <Outputs>\n";
    // At the step's end an output depends on no input directly.
    const char* dependencies = fmu.outputs_at_step_end ? " dependencies=\"\"" : "";
    for (const std::size_t k : outputs)
      o << "      <Unknown index=\"" << k << "\"" << dependencies << "/>\n";
    o << "    </Outputs>\n    <InitialUnknowns>\n";
    // The same outputs are listed again as initial unknowns, because their initial value is
    // calculated; here no dependencies are claimed in either mode.
    for (const std::size_t k : outputs) o << "      <Unknown index=\"" << k << "\"/>\n";
    o << "    </InitialUnknowns>\n";
  }
  o << "  </ModelStructure>\n</fmiModelDescription>\n";
  return o.str();
}

// Writes C source that ties each value reference to indices into the model's tables. The model's
// name goes unescaped into C identifiers, so it must be usable as part of one.
std::string fmu_table_text(const Model& m, const FmuExport& fmu) {
  std::ostringstream o;
  o << "/* Value references of the FMI 2.0 unit exported from the diagram " << c_comment(m.name)
    << ", on the model's table. Generated by orvel-gen. */\n"
    << "#include \"orvel_fmu_export.h\"\n";
  if (fmu.outputs_at_step_end) {
    o << "#include \"blocks.h\"\n\nextern python_block block_" << m.name << "[];\n\n"
      << "/* The outputs at the step's end: their drivers' output calls read state only. */\n"
      << "static void outputs_at_step_end(void)\n{\n";
    // The block type doubles as the name of its C function: driver 3 of type T in model M gives
    // "T(FLAG_OUTPUT, &block_M[3]);". The list is already in table order.
    for (const int d : fmu.output_drivers)
      o << "  " << m.blocks[d].type << "(FLAG_OUTPUT, &block_" << m.name << "[" << d << "]);\n";
    o << "}\n";
  }
  o << "\nstatic const orvel_fmu_variable variables[] = {\n";
  for (const FmuVariable& v : fmu.variables) {
    const char* causality = v.causality == FmuVariable::input    ? "ORVEL_FMU_INPUT"
                            : v.causality == FmuVariable::output ? "ORVEL_FMU_OUTPUT"
                                                                 : "ORVEL_FMU_PARAMETER";
    // Fields that do not apply keep their defaults: an output has block -1, a parameter has signal
    // -1, and an input has both set. The name stands only in a comment, so c_comment has to make
    // it fit there.
    o << "  {" << v.value_reference << "u, " << causality << ", " << (v.integer ? 1 : 0) << ", "
      << v.signal << ", " << v.block << ", " << v.slot << "}, /* " << c_comment(v.name) << " */\n";
  }
  // Standard C has no empty initializer list before C23, so a filler row stands in; the count
  // written below is still 0.
  if (fmu.variables.empty()) o << "  {0u, 0, 0, -1, -1, 0}\n";
  // The last field is the step-end function, or 0 as a null pointer when it was not written above;
  // both places test the same flag and must stay in step.
  o << "};\n\nconst orvel_fmu_description " << m.name << "_fmu = {" << c_string_literal(fmu.guid)
    << ", " << fmu.variables.size() << ", variables, "
    << (fmu.outputs_at_step_end ? "outputs_at_step_end" : "0") << "};\n";
  return o.str();
}

}  // namespace orvel::gen
