// orvel-gen: block catalogue, diagram reader and the writers of model modules
// and of the block reference. Everything here runs at build time, never in a
// model program.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

namespace orvel::gen {

// A place in a YAML file, 1-based as editors show it (0 when unknown).
struct Place {
  std::string file;
  int line = 0, column = 0;
};
Place place_of(const std::string& file, const YAML::Mark& mark);
Place place_of(const std::string& file, const YAML::Node& node);

// One message about a file: "FILE:LINE:COLUMN: message".
// `blocks` names the blocks it is about, by their table names (drive.pid),
// for an editor that marks them; empty for a message about the diagram.
struct Diagnostic {
  Place where;
  std::string message;
  std::vector<std::string> blocks = {};
  std::string text() const;
};

// Thrown by the catalogue loader; the diagram reader collects instead.
struct Failure : std::runtime_error {
  Diagnostic diagnostic;
  explicit Failure(Diagnostic d) : std::runtime_error(d.text()), diagnostic(std::move(d)) {}
};

// ---------------------------------------------------------------- counts
// Count expressions of the catalogue: integer literals, int[K], real[K], nin,
// nout, + - * / (integer division) and parentheses.
struct CountContext {
  int nin = 0, nout = 0;
  const std::vector<long>* ints = nullptr;  // the values known so far
  const std::vector<double>* reals = nullptr;
};
struct CountExpr {
  std::string text;   // as written; empty means 1
  bool rest = false;  // `count: rest`
  // The value, or an error text ("int[3] is not known yet", "division by zero").
  long evaluate(const CountContext& c, std::string* error) const;
  bool literal(long* value) const;  // a plain integer
  std::string shown() const { return rest ? "rest" : text.empty() ? "1" : text; }
};
// Checks the syntax; returns an error text or "".
std::string check_count_syntax(const std::string& text);

// ---------------------------------------------------------------- expressions
// The diagram's parameters by name, as numbers.
using Scope = std::map<std::string, double>;
// Evaluates an expression of a numeric field (+ - * / ^, parentheses, sqrt
// exp log sin cos, pi, parameters of the scope) in double precision, in the
// order written; false with the reason when it does not give a finite number.
bool evaluate_expression(const std::string& text, const Scope& scope, double* value,
                         std::string* error);
// Names a parameter may not take: pi and the functions.
bool reserved_name(const std::string& name);

// ---------------------------------------------------------------- catalogue
struct ParamItem {
  std::string name, meaning, unit;
  CountExpr count;
  std::optional<std::string> default_text;  // as written in the catalogue
  bool fixed = false, live = false;
  bool infinite = false;  // .inf / -.inf accepted
  bool optional = false;  // left out, the parameter has no entries at all
  std::vector<std::pair<long, std::string>> values;
};

struct PortSpec {
  CountExpr count;    // `nin`/`nout` for a port count the instance chooses
  bool free = false;  // the instance chooses the count
  std::optional<long> min, max;
  std::string name, meaning, unit;
};

enum class Feedthrough { all, none, some };

// When the parameters of an instance say that an input does not reach the
// outputs in the output call (a zero D column, b0 = 0, a mode without direct
// path), the catalogue says how to see it; the inputs then do not order the
// block after their writers.
struct FeedthroughRule {
  std::string by_column;                  // real matrix (outputs x inputs): a zero column cuts its input
  std::string unless_zero;                // real parameter, or NAME[K]: all entries 0 cut every input
  std::string unless_int;                 // int parameter whose value ...
  std::vector<long> unless_values;        // ... among these cuts every input
  std::vector<int> unless_cuts;           // or only these inputs, when listed
  bool empty() const { return by_column.empty() && unless_zero.empty() && unless_int.empty(); }
};

struct BlockType {
  std::string type, family, summary;
  PortSpec inputs, outputs;
  std::vector<ParamItem> real, ints;
  bool has_str = false;
  std::string str_meaning;
  std::optional<std::string> str_default;
  bool continuous_state = false, discrete_update = false;
  Feedthrough feedthrough = Feedthrough::all;
  std::vector<int> feedthrough_inputs;  // for Feedthrough::some
  FeedthroughRule feedthrough_rule;
  std::string device;
};

struct Catalogue {
  std::string file;
  std::vector<BlockType> blocks;  // in file order
  std::map<std::string, std::size_t> by_type;
  const BlockType* find(const std::string& type) const;
  // Catalogue names closest to a misspelt type, best first.
  std::vector<std::string> nearest(const std::string& type, std::size_t how_many) const;
};
Catalogue load_catalogue(const std::string& path);  // throws Failure
// The catalogue installed next to the running program (PREFIX/bin ->
// PREFIX/share/orvel), else the one of the source tree it was built from.
std::string default_catalogue_path();

// ---------------------------------------------------------------- model
struct Block {
  std::string name, type;
  const BlockType* block_type = nullptr;
  std::vector<double> real;
  std::vector<long> ints;
  std::string str;
  std::vector<int> in, out;                          // signal indices (0-based into Model::signals)
  std::vector<std::string> real_labels, int_labels;  // realParNames / intParNames
  bool substep = false;
  Place where;
  // Parameters the table marks fixed because the dataflow order relies on
  // their values (a zero D that lets the block run before its inputs).
  std::vector<std::string> pinned;
  int every = 1, offset = 0;  // runs in periods k with k % every == offset
  // Where each realPar / intPar entry was written (the block for a default).
  std::vector<Place> real_where, int_where;
};

// Per input of an instance: whether its output call reads it (the catalogue's
// feedthrough, narrowed by its rule over the instance's parameters), and the
// parameters that decided a `false`.
std::vector<bool> fed_through(const Block& block, std::vector<std::string>* deciding = nullptr);

struct Model {
  std::string name, description, diagram_file;
  Place name_where;  // the `model:` value
  double tsamp = 0;
  int substeps = 1;
  bool dataflow = true;
  std::vector<std::pair<std::string, double>> parameters;  // the diagram's, in file order
  std::vector<std::string> subsystem_files;  // every file an instance read, once each
  std::vector<Block> blocks;         // in table order
  std::vector<std::string> signals;  // Node_(K+1) carries signals[K]
};

struct ReadOptions {
  // Run each block's own parameter check; off only to build a model whose
  // refusal at start is what a test wants to see.
  bool value_checks = true;
};
// Reads and checks a diagram; on failure the diagnostics say why (and
// nothing is returned). Subsystem files are found relative to `path`.
std::optional<Model> read_diagram(const std::string& path, const Catalogue& catalogue,
                                  std::vector<Diagnostic>& diagnostics, ReadOptions options = {});
// The same for a diagram's text that is not (or not yet) in its file: an
// editor's buffer; `path` names it in diagnostics and places its subsystems.
std::optional<Model> read_diagram_text(const std::string& text, const std::string& path,
                                       const Catalogue& catalogue,
                                       std::vector<Diagnostic>& diagnostics,
                                       ReadOptions options = {});

// Hands every block's record, built from the diagram's values, to the
// block's own parameter check (the one its init makes); a refusal becomes a
// diagnostic at the value it names, else at the block.
void check_block_values(const Model& model, std::vector<Diagnostic>& diagnostics);

// One entry of a block's realPar or intPar array, named by the catalogue:
// entries of an array parameter share the name and differ by index.
struct ParamEntry {
  std::string name;
  long index = 0, count = 1;
  bool fixed = false, live = false;
};
std::vector<ParamEntry> parameter_entries(const Block& block, bool integers);

// ---------------------------------------------------------------- FMU export
// The optional `fmu:` section of a diagram: what an importer of the exported
// unit sets and reads.
struct FmuVariable {
  enum Causality { input, output, parameter } causality = input;
  std::string name, description, unit;
  int signal = -1;            // input, output: index into Model::signals
  int block = -1;             // parameter: the block; input: the constant driving the signal
  long slot = 0;              // parameter: position in realPar or intPar
  bool integer = false;       // an integer parameter
  double start = 0;           // value at instantiation
  unsigned value_reference = 0;
};
struct FmuExport {
  std::vector<FmuVariable> variables;  // inputs, outputs, parameters, in file order each
  std::string guid;                    // derived from the diagram's text
  // `outputs_at: step_end`: after a step the outputs hold the values at its
  // end, computed again by the blocks that drive them (in table order).
  bool outputs_at_step_end = false;
  std::vector<int> output_drivers;
};
// Reads the section (nullopt without one; diagnostics when it is wrong).
std::optional<FmuExport> read_fmu_section(const std::string& path, const Model& model,
                                          std::vector<Diagnostic>& diagnostics);
std::string fmu_description_text(const Model& model, const FmuExport& fmu);
std::string fmu_table_text(const Model& model, const FmuExport& fmu);

// ---------------------------------------------------------------- writers
struct ModuleOptions {
  // Every block through its dispatcher, as before the laws were inlined (for
  // comparison: both give the same results bit for bit).
  bool dispatch = false;
};
std::string module_text(const Model& model, const ModuleOptions& options = {});
// The statement computing a block's outputs by its law on the signal
// variables (one, or several in braces), or "" when the block goes through
// its dispatcher.
// For the update step (update), the statement advancing the block's state
// by its law. table: the module's record table (block_MODEL).
std::string law_call(const Block& block, std::size_t index, const std::string& table,
                     bool update = false);
// The block reference: file name (relative to the reference folder) -> text.
std::map<std::string, std::string> reference_pages(const Catalogue& catalogue);

// Shortest text that reads back as the same double, in the form of Python's
// repr (1024.0, 2e-05, 46.87499999999999): valid C for a finite value.
std::string number_text(double v);

}  // namespace orvel::gen
