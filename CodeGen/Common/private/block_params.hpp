// Init-time checks of a block's parameters, the refusal that ends the run,
// and the per-instance state kept behind ptrPar: one set for every block
// family that refuses a bad configuration at init.
//
// A refusal ends the run with status 1 through orvel_stop_run: the init
// pass ends after the refusing block, no period runs, the blocks initialised
// before it are ended and the message "NAME (TYPE): what is wrong" is
// printed (block_label below).
// Every check returns false after refusing, so that init can return without
// touching anything.
//
// Two wordings of the messages are in use, and users (and their scripts)
// see them, so each family keeps its own:
//   Wording::kSentence  sources, math, nonlinear
//     "ramp: parameter slope (realPar[0]) is inf, a finite value is needed"
//   Wording::kField     discrete, lookup, logic
//     "delay: x0: is NaN"
// A check that only one wording's families use words it that way only.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "model_table.h"
#include "pyblock.h"

// Marks a block's init and end routines: out of line, so that the dispatcher
// stays a short test and jump into the output routine instead of saving
// registers for the checks of init (or the frees of end) on every period.
// (Not cold: a caller that runs init once before its loop, inlined by
// link-time optimisation, would then have its loop compiled as cold code.)
#define ORVEL_INIT_ROUTINE [[gnu::noinline]]

namespace orvel::params {

// While orvel_check_block asks a block about its record, a refusal is kept
// here for the asker instead of ending the run: the check of a -P value, a
// live write or the generator's check is the init's own check.
struct CheckCapture {
  bool active = false;   // a check is asking, on this thread
  bool refused = false;  // the first refusal of this check is in text
  char text[320] = {};
};
CheckCapture& check_capture();

// How a message this library adds names the block it is about: the
// instance's name from the model table with its type, "pid_q (pid_controller)",
// or the type alone when the record is in no table (a module without one, a
// test). Written into `text`; returns the length written (as snprintf).
inline int block_label(char* text, std::size_t size, const python_block* b, const char* type) {
  if (const orvel_model_table* table = orvel_get_model_table()) {
    for (int i = 0; i < table->nblocks; ++i)
      if (table->blocks[i].record == b && table->blocks[i].name != nullptr)
        return std::snprintf(text, size, "%s (%s)", table->blocks[i].name, type);
  }
  return std::snprintf(text, size, "%s", type);
}

// The one refusal of the library: stops the run with status 1 and
// "LABEL: <formatted text>" (LABEL as block_label gives it), or, during a
// check, keeps that text for the asker. The run's text is copied by the
// stop request.
[[gnu::format(printf, 3, 4)]] inline void refuse(const python_block* b, const char* type,
                                                 const char* format, ...) {
  CheckCapture& capture = check_capture();
  if (capture.active && capture.refused) return;  // the first reason is the one given
  char run_text[sizeof capture.text];
  char* text = capture.active ? capture.text : run_text;
  const std::size_t size = sizeof run_text;
  int used = block_label(text, size, b, type);
  if (used < 0 || used >= static_cast<int>(size)) used = 0;
  used += std::snprintf(text + used, size - static_cast<std::size_t>(used), ": ");
  if (used >= static_cast<int>(size)) used = 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(text + used, size - static_cast<std::size_t>(used), format, args);
  va_end(args);
  if (capture.active) capture.refused = true;
  else orvel_stop_run(1, text);
}

enum class Wording { kSentence, kField };

// The checks of one block's init: `Checks check{b, kType, Wording::...};`.
class Checks {
 public:
  Checks(python_block* b, const char* type, Wording wording) : b_(b), type_(type), wording_(wording) {}

  // The counts the model recorded must be the counts the block's layout
  // needs (and an array must be there when its count is not 0).
  bool real_count(int needed) const {
    if (b_->realParNum == needed && (needed == 0 || b_->realPar != nullptr)) return true;
    if (wording_ == Wording::kSentence)
      refuse(b_, type_, "expects %d real parameter%s, the model gives %d", needed, plural(needed),
             b_->realParNum);
    else
      refuse(b_, type_, "real parameters: expects %d entries, has %d", needed, b_->realParNum);
    return false;
  }
  bool int_count(int needed) const {
    if (b_->intParNum == needed && (needed == 0 || b_->intPar != nullptr)) return true;
    if (wording_ == Wording::kSentence)
      refuse(b_, type_, "expects %d integer parameter%s, the model gives %d", needed, plural(needed),
             b_->intParNum);
    else
      refuse(b_, type_, "integer parameters: expects %d entries, has %d", needed, b_->intParNum);
    return false;
  }
  // At least `needed` entries (the layout's leading slots, the rest the
  // block's own).
  bool real_count_at_least(int needed) const {
    if (b_->realParNum >= needed && (needed == 0 || b_->realPar != nullptr)) return true;
    refuse(b_, type_, "expects at least %d real parameter%s, the model gives %d", needed,
           plural(needed), b_->realParNum);
    return false;
  }
  bool int_count_at_least(int needed) const {
    if (b_->intParNum >= needed && (needed == 0 || b_->intPar != nullptr)) return true;
    refuse(b_, type_, "expects at least %d integer parameter%s, the model gives %d", needed,
           plural(needed), b_->intParNum);
    return false;
  }
  // Real parameters first, then integer ones.
  bool counts(int reals, int ints) const { return real_count(reals) && int_count(ints); }

  // Input and output counts a block's layout requires (inputs first).
  bool inputs(int needed) const {
    if (b_->nin == needed) return true;
    refuse(b_, type_, "inputs: expects %d, has %d", needed, b_->nin);
    return false;
  }
  bool inputs_at_least(int needed) const {
    if (b_->nin >= needed) return true;
    refuse(b_, type_, "inputs: expects at least %d, has %d", needed, b_->nin);
    return false;
  }
  bool outputs_at_least(int needed) const {
    if (b_->nout >= needed) return true;
    refuse(b_, type_, "outputs: expects at least %d, has %d", needed, b_->nout);
    return false;
  }
  bool outputs(int needed) const {
    if (b_->nout == needed) return true;
    refuse(b_, type_, "outputs: expects %d, has %d", needed, b_->nout);
    return false;
  }
  bool ports(int nin, int nout) const {
    if (wording_ == Wording::kField) return inputs(nin) && outputs(nout);
    if (b_->nin == nin && b_->nout == nout) return true;
    refuse(b_, type_, "expects %d input%s and %d output%s, the model gives %d and %d", nin, plural(nin),
           nout, plural(nout), b_->nin, b_->nout);
    return false;
  }
  // One output per input, at least one of each.
  bool elementwise() const {
    if (b_->nin >= 1 && b_->nout == b_->nin) return true;
    refuse(b_, type_, "works input by input: needs as many outputs as inputs (at least one), the "
           "model gives %d inputs and %d outputs", b_->nin, b_->nout);
    return false;
  }
  // At least one input, one output (a block that combines its inputs).
  bool combines_inputs() const {
    if (b_->nin >= 1 && b_->nout == 1) return true;
    refuse(b_, type_, "expects at least 1 input and 1 output, the model gives %d and %d", b_->nin,
           b_->nout);
    return false;
  }

  // realPar[k] is a number (infinities allowed).
  bool not_nan(int k, const char* name) const {
    if (!std::isnan(b_->realPar[k])) return true;
    if (wording_ == Wording::kSentence) refuse(b_, type_, "parameter %s (realPar[%d]) is NaN", name, k);
    else refuse(b_, type_, "%s: is NaN", name);
    return false;
  }
  // realPar[k] is a finite number.
  bool finite(int k, const char* name) const {
    const double v = b_->realPar[k];
    if (std::isfinite(v)) return true;
    if (wording_ == Wording::kSentence)
      refuse(b_, type_, "parameter %s (realPar[%d]) is %g, a finite value is needed", name, k, v);
    else
      refuse(b_, type_, "%s: must be finite, is %g", name, v);
    return false;
  }
  // The n entries of an array parameter (inside realPar) finite; the
  // message names the entry that is not.
  bool all_finite(const double* v, int n, const char* name) const {
    for (int i = 0; i < n; ++i) {
      if (std::isfinite(v[i])) continue;
      if (wording_ == Wording::kSentence)
        refuse(b_, type_, "parameter %s (realPar[%d]) is %g, a finite value is needed", name,
               static_cast<int>(v - b_->realPar) + i, v[i]);
      else
        refuse(b_, type_, "%s: entry %d must be finite, is %g", name, i, v[i]);
      return false;
    }
    return true;
  }
  // Limits realPar[lower] <= realPar[upper], neither NaN (an infinite limit
  // means none).
  bool limits(int lower, const char* lower_name, int upper, const char* upper_name) const {
    if (!not_nan(lower, lower_name) || !not_nan(upper, upper_name)) return false;
    const double lo = b_->realPar[lower], hi = b_->realPar[upper];
    if (lo <= hi) return true;
    if (wording_ == Wording::kSentence)
      refuse(b_, type_, "parameter %s (realPar[%d]) = %g is above %s (realPar[%d]) = %g", lower_name,
             lower, lo, upper_name, upper, hi);
    else
      refuse(b_, type_, "%s: %g is above %s %g", lower_name, lo, upper_name, hi);
    return false;
  }
  // realPar[k] finite and not negative (a time constant).
  bool finite_not_negative(int k, const char* name) const {
    const double v = b_->realPar[k];
    if (v >= 0 && std::isfinite(v)) return true;
    refuse(b_, type_, "%s: must be finite and not negative, is %g", name, v);
    return false;
  }
  // intPar[k] at least `least` (a count of periods or samples).
  bool int_at_least(int k, const char* name, int least) const {
    const int v = b_->intPar[k];
    if (v >= least) return true;
    refuse(b_, type_, "%s: must be at least %d, is %d", name, least, v);
    return false;
  }
  // The model's sampling period, which the block divides or multiplies by,
  // is positive; `step` receives it.
  bool sampling_period(double& step) const {
    step = get_Tsamp();
    if (step > 0) return true;
    refuse(b_, type_, "sampling period: must be positive, is %g", step);
    return false;
  }
  // A mode selector intPar[k]: an integer in [0, count).
  bool mode(int k, const char* name, int count) const {
    const int v = b_->intPar[k];
    if (v >= 0 && v < count) return true;
    refuse(b_, type_, "%s: must be 0 to %d, is %d", name, count - 1, v);
    return false;
  }
  // Breakpoints strictly increasing and finite (NaN fails the comparison too).
  bool increasing(const double* x, int n, const char* name) const {
    if (!all_finite(x, n, name)) return false;
    for (int i = 0; i + 1 < n; ++i) {
      if (x[i] < x[i + 1]) continue;
      refuse(b_, type_, "%s: not strictly increasing at entry %d (%g then %g)", name, i + 1, x[i],
             x[i + 1]);
      return false;
    }
    return true;
  }

  // The text parameter, "" when the record has none.
  const char* text() const { return b_->str != nullptr ? b_->str : ""; }
  // The text parameter as a list of one operator per input, each one of the
  // two characters of `pair`, or empty (every input taken the default way).
  // `name` names both the parameter and its entries.
  bool operator_list(const char* name, const char* pair) const {
    const char* ops = text();
    const std::size_t n = std::strlen(ops);
    if (n != 0 && n != static_cast<std::size_t>(b_->nin)) {
      refuse(b_, type_, "parameter %s (str) \"%s\" has %zu %s for %d inputs", name, ops, n, name, b_->nin);
      return false;
    }
    if (std::strspn(ops, pair) != n) {
      refuse(b_, type_, "parameter %s (str) \"%s\" may hold only '%c' and '%c'", name, ops, pair[0], pair[1]);
      return false;
    }
    return true;
  }

  // Per-instance state behind ptrPar, made at init (a second init starts
  // afresh) from the constructor arguments; nullptr after a refusal. It is
  // freed at end, also after an init that refused or an end without periods.
  template <class State, class... Args>
  State* make_state(Args&&... args) const {
    free_state<State>();
    State* s = nullptr;
    try {
      s = new State(static_cast<Args&&>(args)...);
    } catch (const std::bad_alloc&) {
      if (wording_ == Wording::kSentence) refuse(b_, type_, "no memory for the block's state");
      else refuse(b_, type_, "state: cannot be allocated");
    }
    b_->ptrPar = s;
    return s;
  }

 private:
  template <class State>
  void free_state() const;
  static const char* plural(int n) { return n == 1 ? "" : "s"; }

  python_block* b_;
  const char* type_;
  Wording wording_;
};

// The entry of a table of choices whose `name` is `text`, nullptr if none is.
template <class Choice, std::size_t N>
const Choice* choice_named(const Choice (&choices)[N], const char* text) {
  for (const Choice& c : choices)
    if (std::strcmp(text, c.name) == 0) return &c;
  return nullptr;
}

template <class State>
State& state(python_block* b) {
  return *static_cast<State*>(b->ptrPar);
}
template <class State>
void free_state(python_block* b) {
  delete static_cast<State*>(b->ptrPar);
  b->ptrPar = nullptr;
}
template <class State>
void Checks::free_state() const {
  params::free_state<State>(b_);
}

}  // namespace orvel::params
