// The simulated board and the comedilib functions it answers. The functions
// keep comedilib's own signatures (comedilib.h) and failure values, so the
// blocks are compiled and linked exactly as against the real library.
#include "comedi_sim.hpp"

#include <cerrno>

#include <cstdio>
#include <deque>
#include <map>
#include <sstream>
#include <stdexcept>

// The library header leaves this type incomplete, so the blocks can hold a pointer to it but not
// look inside. That lets the simulator choose its own contents.
struct comedi_t_struct {
  int number;  // 1, 2, ... in the order of opening
  // The key under which the board is looked up on each call. The handle holds no pointer to the
  // board model.
  std::string path;
  // Turned off by comedi_close while the entry itself stays, so that a later call through the same
  // pointer is recognised as a misuse.
  bool open;
};

namespace comedi_sim {
namespace {

// The description is what the test installed, the state covers the subdevice as a whole (lock,
// gates, clock, mode, armed), and the channels hold values, levels and directions.
struct SubdeviceModel {
  Subdevice description;
  SubdeviceState state;
  std::vector<Channel> channels;
};

struct BoardModel {
  std::string name;
  std::vector<SubdeviceModel> subdevices;
};

// Stays in the list until it has hit once, and is then removed.
struct PlannedFailure {
  std::string function;
  // Matching calls still to come, including the one that fails: 3 lets two calls through and fails
  // the third.
  int remaining;
};

// Everything the simulator knows, kept in one object so that a reset can replace it as a whole.
struct World {
  std::map<std::string, BoardModel> boards;
  std::deque<comedi_t_struct> handles;  // never shrinks before a reset: old handles stay readable
  std::vector<std::string> calls;
  std::vector<std::string> misuses;
  std::vector<PlannedFailure> failures;
  // The text comedi_perror prints. Each refusal, misuse or planned failure overwrites it, and a
  // successful call leaves it as it was.
  std::string last_error = "no error";
};

// Built on first use, so it is ready even if something calls the simulator during static
// initialisation.
World& world() {
  static World w;
  return w;
}

// Gives handles short names such as h1 that are the same on each run, unlike addresses. A null
// handle reads h0, a number no real handle gets.
std::string handle_text(const comedi_t* h) {
  std::ostringstream text;
  text << 'h' << (h == nullptr ? 0 : h->number);
  return text.str();
}

std::string quoted(const char* s) {
  std::ostringstream text;
  text << '"' << s << '"';
  return text.str();
}

// Writes one call as text: the function name, then its arguments.
class CallText {
 public:
  // Keeps the bare function name besides the text, because planned failures are matched by name
  // and not by arguments.
  CallText(const char* function, const std::string& first_arg) : function_(function) {
    text_ << function << "(" << first_arg;
  }
  CallText(const char* function, const comedi_t* h) : CallText(function, handle_text(h)) {}
  template <class T>
  CallText& arg(const T& v) {
    // Arguments appear in the order they are added, in decimal for integers. Tests compare this
    // text exactly, so a change of format here breaks their expected lists.
    text_ << ", " << v;
    return *this;
  }
  // Records the call and tells whether a planned failure hits it.
  bool record_and_check_failure() {
    text_ << ")";
    auto& w = world();
    // Recorded before the failure check, so a call that is made to fail still shows up in the
    // list.
    w.calls.push_back(text_.str());
    for (auto it = w.failures.begin(); it != w.failures.end(); ++it) {
      // A plan for another function is skipped without being counted down. One call triggers at
      // most one plan, as the function returns at the first hit: two plans with count 1 for the
      // same function fail the first and the second call.
      if (it->function != function_ || --it->remaining > 0) continue;
      w.failures.erase(it);
      w.last_error = "simulated failure of " + function_;
      return true;
    }
    return false;
  }

 private:
  std::string function_;
  std::ostringstream text_;
};

// For calls that a correct program does not make, such as use of a closed handle. They are kept in
// a list of their own, so that a test can demand that there were none.
void misuse(const std::string& what) {
  world().misuses.push_back(what);
  world().last_error = what;
}

// Turns a handle into its board, or records a misuse and returns null. The lookup finds an entry
// for each open handle, since opening requires an installed board and boards go away only with a
// reset. That reset destroys the handles too, so a pointer from before it must not be passed in.
BoardModel* board_of(comedi_t* h, const char* function) {
  auto& w = world();
  if (h == nullptr || !h->open) {
    misuse(std::string(function) + " on a " + (h == nullptr ? "null" : "closed") + " handle");
    return nullptr;
  }
  return &w.boards.at(h->path);
}

// A null from board_of is passed on without another entry, so one bad call gives one misuse, named
// after its first problem.
SubdeviceModel* subdevice_of(comedi_t* h, unsigned int s, const char* function) {
  BoardModel* b = board_of(h, function);
  if (b == nullptr) return nullptr;
  if (s >= b->subdevices.size()) {
    misuse(std::string(function) + " on subdevice " + std::to_string(s) + ", which does not exist");
    return nullptr;
  }
  return &b->subdevices[s];
}

// The last link of the chain from handle to subdevice to channel. Each link reports under the name
// of the library function that was called.
Channel* channel_of(comedi_t* h, unsigned int s, unsigned int ch, const char* function) {
  SubdeviceModel* sd = subdevice_of(h, s, function);
  if (sd == nullptr) return nullptr;
  if (ch >= sd->channels.size()) {
    misuse(std::string(function) + " on channel " + std::to_string(ch) + " of subdevice " +
           std::to_string(s) + ", which does not exist");
    return nullptr;
  }
  return &sd->channels[ch];
}

// Refusals of a working board: no misuse, just a failed call.
int refuse(const std::string& why) {
  // Sets the error text and returns the library's failure value, so that callers can refuse in a
  // single return statement.
  world().last_error = why;
  return -1;
}

// A missing subdevice is a misuse, but an existing one of another type is just refused, as a
// working board would do.
SubdeviceModel* counter_of(comedi_t* h, unsigned int s, const char* function) {
  SubdeviceModel* sd = subdevice_of(h, s, function);
  if (sd != nullptr && sd->description.type != COMEDI_SUBD_COUNTER) {
    refuse("not a counter");
    return nullptr;
  }
  return sd;
}

// Lookup for the test side. A wrong path there is a mistake in the test itself, so it throws
// instead of returning a failure value.
BoardModel& board_at(const std::string& path) {
  auto it = world().boards.find(path);
  if (it == world().boards.end()) throw std::out_of_range("no simulated board at " + path);
  return it->second;
}

}  // namespace

// Removes boards, handles, records and planned failures together, and numbering starts again at
// h1. Pointers and references obtained earlier are invalid afterwards.
void reset() { world() = World{}; }

// Builds each subdevice with a fresh state and as many channels as its description names.
// Installing at a path already in use replaces the board there, state included.
void install(const std::string& path, Board board) {
  BoardModel m{board.name, {}};
  for (auto& d : board.subdevices)
    m.subdevices.push_back({d, {}, std::vector<Channel>(d.n_channels)});
  world().boards[path] = std::move(m);
}

// Returns the live list, not a copy: later calls appear in it, and forget_calls empties it.
const std::vector<std::string>& calls() { return world().calls; }

// The opening parenthesis is part of the comparison, so a name that is merely the beginning of a
// longer function name does not match.
std::vector<std::string> calls_of(const std::string& function) {
  std::vector<std::string> out;
  for (const auto& c : world().calls)
    if (c.compare(0, function.size() + 1, function + "(") == 0) out.push_back(c);
  return out;
}

// Clears the call list alone. Planned failures, misuses and the state of the boards carry on.
void forget_calls() { world().calls.clear(); }

// Counting starts now, whatever was called before: with nth 2 the next call of the function
// succeeds and the one after it fails.
void fail(const std::string& function, int nth) { world().failures.push_back({function, nth}); }

// A writable reference, through which a test sets input levels and reads what the blocks wrote. A
// wrong path, subdevice or channel throws.
Channel& channel(const std::string& path, unsigned int subdev, unsigned int ch) {
  return board_at(path).subdevices.at(subdev).channels.at(ch);
}

SubdeviceState& subdevice(const std::string& path, unsigned int subdev) {
  return board_at(path).subdevices.at(subdev).state;
}

// Counts handles and not boards, as the same path can be open more than once.
int open_handles(const std::string& path) {
  int n = 0;
  for (const auto& h : world().handles) n += (h.open && h.path == path) ? 1 : 0;
  return n;
}

// Stands in for movement at the counter input. A counter that is not armed ignores it. Steps may
// be negative: -1 from a count of 0 gives 4294967295 in the 32-bit value.
void move_counter(const std::string& path, unsigned int subdev, long long steps) {
  auto& sd = board_at(path).subdevices.at(subdev);
  if (!sd.state.armed) return;
  sd.channels.at(0).value += static_cast<lsampl_t>(steps);  // wraps like the register
}

const std::vector<std::string>& misuses() { return world().misuses; }

}  // namespace comedi_sim

using namespace comedi_sim;

extern "C" {

comedi_t* comedi_open(const char* fn) {
  CallText call("comedi_open", quoted(fn));
  if (call.record_and_check_failure()) {
    // The PWM block prints the text for errno when its open fails, so a planned failure has to
    // leave a definite value here.
    errno = ENODEV;  // as comedilib leaves it for a board that does not answer
    return nullptr;
  }
  auto& w = world();
  if (w.boards.count(fn) == 0) {
    refuse(std::string("no such device: ") + fn);
    // Set after refuse(), so that nothing done while storing the message can overwrite it.
    errno = ENOENT;
    return nullptr;
  }
  // Handles are numbered by the length of the list, closed ones included, so a number is not
  // reused before a reset. Appending to a deque leaves existing elements where they are, which
  // keeps the pointers given out earlier valid.
  w.handles.push_back({static_cast<int>(w.handles.size()) + 1, fn, true});
  return &w.handles.back();
}

int comedi_close(comedi_t* it) {
  CallText call("comedi_close", it);
  // A planned failure returns before anything changes: the handle stays open and keeps its locks.
  if (call.record_and_check_failure()) return -1;
  BoardModel* b = board_of(it, "comedi_close");
  if (b == nullptr) return -1;
  // Closing gives back every lock the handle holds.
  for (auto& sd : b->subdevices)
    if (sd.state.lock_owner == it->number) sd.state.lock_owner = 0;
  // From here on board_of rejects the handle, so closing it a second time is recorded as a misuse
  // and returns -1.
  it->open = false;
  return 0;
}

// Enters the call list like the others, but takes no part in planned failures. It needs no handle,
// as the error text belongs to the world as a whole.
void comedi_perror(const char* s) {
  world().calls.push_back(std::string("comedi_perror(\"") + s + "\")");
  std::fprintf(stderr, "%s: %s\n", s, world().last_error.c_str());
}

const char* comedi_get_board_name(comedi_t* it) {
  CallText call("comedi_get_board_name", it);
  if (call.record_and_check_failure()) return nullptr;
  BoardModel* b = board_of(it, "comedi_get_board_name");
  // The pointer refers to the name inside the board model, so it lasts until the board is replaced
  // or the world is reset.
  return b == nullptr ? nullptr : b->name.c_str();
}

int comedi_find_subdevice_by_type(comedi_t* it, int type, unsigned int subd) {
  CallText call("comedi_find_subdevice_by_type", it);
  if (call.arg(type).arg(subd).record_and_check_failure()) return -1;
  BoardModel* b = board_of(it, "comedi_find_subdevice_by_type");
  if (b == nullptr) return -1;
  // The search begins with subd itself, so a caller looking for a further match has to pass the
  // last result plus one.
  for (unsigned int s = subd; s < b->subdevices.size(); ++s)
    if (b->subdevices[s].description.type == type) return static_cast<int>(s);
  return refuse("no subdevice of type " + std::to_string(type));
}

int comedi_lock(comedi_t* it, unsigned int subdevice) {
  CallText call("comedi_lock", it);
  if (call.arg(subdevice).record_and_check_failure()) return -1;
  SubdeviceModel* sd = subdevice_of(it, subdevice, "comedi_lock");
  if (sd == nullptr) return -1;
  // Refused for any owner, including the calling handle: a second lock by the same handle fails
  // too.
  if (sd->state.lock_owner != 0) return refuse("subdevice is locked");
  sd->state.lock_owner = it->number;
  return 0;
}

int comedi_unlock(comedi_t* it, unsigned int subdevice) {
  CallText call("comedi_unlock", it);
  if (call.arg(subdevice).record_and_check_failure()) return -1;
  SubdeviceModel* sd = subdevice_of(it, subdevice, "comedi_unlock");
  if (sd == nullptr) return -1;
  // Unlocking a subdevice that nobody has locked succeeds. The registry depends on this, as it
  // unlocks kinds for which it took no lock.
  if (sd->state.lock_owner != 0 && sd->state.lock_owner != it->number)
    return refuse("subdevice is locked by another handle");
  sd->state.lock_owner = 0;
  return 0;
}

int comedi_get_n_channels(comedi_t* it, unsigned int subdevice) {
  CallText call("comedi_get_n_channels", it);
  if (call.arg(subdevice).record_and_check_failure()) return -1;
  SubdeviceModel* sd = subdevice_of(it, subdevice, "comedi_get_n_channels");
  return sd == nullptr ? -1 : static_cast<int>(sd->description.n_channels);
}

lsampl_t comedi_get_maxdata(comedi_t* it, unsigned int subdevice, unsigned int chan) {
  CallText call("comedi_get_maxdata", it);
  // The return type is unsigned, so 0 and not -1 stands for failure here.
  if (call.arg(subdevice).arg(chan).record_and_check_failure()) return 0;
  SubdeviceModel* sd = subdevice_of(it, subdevice, "comedi_get_maxdata");
  // The channel is looked up just to check that it exists; the value is the same for the whole
  // subdevice. With no subdevice the second lookup is skipped, which avoids a second misuse entry.
  return (sd == nullptr || channel_of(it, subdevice, chan, "comedi_get_maxdata") == nullptr)
             ? 0
             : sd->description.maxdata;
}

comedi_range* comedi_get_range(comedi_t* it, unsigned int subdevice, unsigned int chan,
                               unsigned int range) {
  CallText call("comedi_get_range", it);
  if (call.arg(subdevice).arg(chan).arg(range).record_and_check_failure()) return nullptr;
  SubdeviceModel* sd = subdevice_of(it, subdevice, "comedi_get_range");
  if (sd == nullptr || channel_of(it, subdevice, chan, "comedi_get_range") == nullptr)
    return nullptr;
  if (range >= sd->description.ranges.size()) {
    refuse("no such range");
    return nullptr;
  }
  // Points into the board model. The caller must not free it or keep it beyond a reset.
  return &sd->description.ranges[range];
}

int comedi_data_read(comedi_t* it, unsigned int subd, unsigned int chan, unsigned int range,
                     unsigned int aref, lsampl_t* data) {
  CallText call("comedi_data_read", it);
  // Range and reference are logged so that tests can check them, but they have no influence on the
  // value read.
  if (call.arg(subd).arg(chan).arg(range).arg(aref).record_and_check_failure()) return -1;
  Channel* c = channel_of(it, subd, chan, "comedi_data_read");
  if (c == nullptr) return -1;
  *data = c->value;
  // The number of samples transferred, as the library returns it. On failure the caller's variable
  // is left untouched.
  return 1;
}

int comedi_data_write(comedi_t* it, unsigned int subd, unsigned int chan, unsigned int range,
                      unsigned int aref, lsampl_t data) {
  CallText call("comedi_data_write", it);
  if (call.arg(subd).arg(chan).arg(range).arg(aref).arg(data).record_and_check_failure()) return -1;
  Channel* c = channel_of(it, subd, chan, "comedi_data_write");
  if (c == nullptr) return -1;
  // Stored as given, so a later read of the same channel returns it. For the PWM counter, channels
  // 0 to 2 hold the tick registers.
  c->value = data;
  return 1;
}

int comedi_dio_config(comedi_t* it, unsigned int subd, unsigned int chan, unsigned int dir) {
  CallText call("comedi_dio_config", it);
  if (call.arg(subd).arg(chan).arg(dir).record_and_check_failure()) return -1;
  SubdeviceModel* sd = subdevice_of(it, subd, "comedi_dio_config");
  if (sd == nullptr) return -1;
  Channel* c = channel_of(it, subd, chan, "comedi_dio_config");
  if (c == nullptr) return -1;
  // Comes after the channel check, so a missing channel counts as a misuse on every type, while a
  // plain input or output subdevice merely refuses.
  if (sd->description.type != COMEDI_SUBD_DIO) return refuse("line direction is fixed");
  c->direction = static_cast<int>(dir);
  return 0;
}

int comedi_dio_read(comedi_t* it, unsigned int subd, unsigned int chan, unsigned int* bit) {
  CallText call("comedi_dio_read", it);
  if (call.arg(subd).arg(chan).record_and_check_failure()) return -1;
  SubdeviceModel* sd = subdevice_of(it, subd, "comedi_dio_read");
  if (sd == nullptr) return -1;
  Channel* c = channel_of(it, subd, chan, "comedi_dio_read");
  if (c == nullptr) return -1;
  // The level comes from the side that drives the line: the outside for an input, the program for
  // an output. A DIO line follows its current direction, so once it is configured as an output it
  // reads back what was written.
  switch (sd->description.type) {
    case COMEDI_SUBD_DI:
      *bit = c->input_level;
      return 1;
    case COMEDI_SUBD_DO:
      *bit = c->output_level;
      return 1;
    case COMEDI_SUBD_DIO:
      *bit = c->direction == COMEDI_OUTPUT ? c->output_level : c->input_level;
      return 1;
    default:
      return refuse("not a digital subdevice");
  }
}

int comedi_dio_write(comedi_t* it, unsigned int subd, unsigned int chan, unsigned int bit) {
  CallText call("comedi_dio_write", it);
  if (call.arg(subd).arg(chan).arg(bit).record_and_check_failure()) return -1;
  SubdeviceModel* sd = subdevice_of(it, subd, "comedi_dio_write");
  if (sd == nullptr) return -1;
  Channel* c = channel_of(it, subd, chan, "comedi_dio_write");
  if (c == nullptr) return -1;
  const int type = sd->description.type;
  if (type != COMEDI_SUBD_DO && type != COMEDI_SUBD_DIO) return refuse("not an output");
  // Any value other than 0 is stored as 1. A DIO line still set as an input accepts the write too,
  // but a read shows the outside level until the direction changes.
  c->output_level = bit != 0 ? 1 : 0;
  return 1;
}

int comedi_reset(comedi_t* device, unsigned subdevice) {
  CallText call("comedi_reset", device);
  if (call.arg(subdevice).record_and_check_failure()) return -1;
  SubdeviceModel* sd = counter_of(device, subdevice, "comedi_reset");
  if (sd == nullptr) return -1;
  // A reset counter stops and forgets its count, registers and mode.
  sd->state.armed = false;
  // Gate sources, clock source and the lock are left alone, so the handle that locked the counter
  // still owns it after a reset.
  sd->state.counter_mode = 0;
  for (auto& c : sd->channels) c.value = 0;
  return 0;
}

int comedi_set_gate_source(comedi_t* device, unsigned subdevice, unsigned channel,
                           unsigned gate_index, unsigned gate_source) {
  CallText call("comedi_set_gate_source", device);
  if (call.arg(subdevice).arg(channel).arg(gate_index).arg(gate_source).record_and_check_failure())
    return -1;
  SubdeviceModel* sd = counter_of(device, subdevice, "comedi_set_gate_source");
  if (sd == nullptr) return -1;
  // Checked before the index is used, since the state has entries for gates 0 and 1.
  if (gate_index > 1) return refuse("no such gate");
  sd->state.gate_source[gate_index] = gate_source;
  return 0;
}

int comedi_set_clock_source(comedi_t* device, unsigned subdevice, unsigned channel, unsigned clock,
                            unsigned period_ns) {
  CallText call("comedi_set_clock_source", device);
  if (call.arg(subdevice).arg(channel).arg(clock).arg(period_ns).record_and_check_failure())
    return -1;
  SubdeviceModel* sd = counter_of(device, subdevice, "comedi_set_clock_source");
  if (sd == nullptr) return -1;
  sd->state.clock_source = clock;
  // Kept exactly as passed. The simulator runs no time, so the period serves the checks of a test
  // and does not move the count.
  sd->state.clock_period_ns = period_ns;
  return 0;
}

int comedi_set_counter_mode(comedi_t* device, unsigned subdevice, unsigned channel,
                            unsigned mode_bits) {
  CallText call("comedi_set_counter_mode", device);
  if (call.arg(subdevice).arg(channel).arg(mode_bits).record_and_check_failure()) return -1;
  SubdeviceModel* sd = counter_of(device, subdevice, "comedi_set_counter_mode");
  if (sd == nullptr) return -1;
  sd->state.counter_mode = mode_bits;
  return 0;
}

int comedi_arm(comedi_t* device, unsigned subdevice, unsigned source) {
  CallText call("comedi_arm", device);
  if (call.arg(subdevice).arg(source).record_and_check_failure()) return -1;
  SubdeviceModel* sd = counter_of(device, subdevice, "comedi_arm");
  if (sd == nullptr) return -1;
  // From now on move_counter changes the count. The source is logged but not stored.
  sd->state.armed = true;
  return 0;
}

int comedi_do_insn(comedi_t* it, comedi_insn* insn) {
  CallText call("comedi_do_insn", it);
  std::ostringstream record;
  // Just the instruction code is in hexadecimal; std::dec switches back before the other fields.
  // Arming appears as "insn 0xc000003, n 2, subdev 3, chanspec 0, {31, 0}".
  record << "insn 0x" << std::hex << insn->insn << std::dec << ", n " << insn->n << ", subdev "
         << insn->subdev << ", chanspec " << insn->chanspec << ", {";
  // Reads n values, so the caller's data array must hold at least that many.
  for (unsigned int i = 0; i < insn->n; ++i) record << (i ? ", " : "") << insn->data[i];
  record << "}";
  if (call.arg(record.str()).record_and_check_failure()) return -1;
  SubdeviceModel* sd = counter_of(it, insn->subdev, "comedi_do_insn");
  if (sd == nullptr) return -1;
  // Also guards the switch below: with n of 0 there would be no first value to read.
  if (insn->insn != INSN_CONFIG || insn->n < 1) return refuse("only configuration is simulated");
  const lsampl_t* d = insn->data;
  // The first value selects the operation and the rest are its arguments. The effects match those
  // of the separate gate, clock and arm functions above, so a block may use either way.
  switch (d[0]) {
    case INSN_CONFIG_SET_GATE_SRC:
      // The length is tested first, so d[1] and d[2] are read only if they exist. The index must
      // be 0 or 1, the two gates the state has room for.
      if (insn->n != 3 || d[1] > 1) return refuse("bad gate instruction");
      sd->state.gate_source[d[1]] = d[2];
      break;
    case INSN_CONFIG_SET_CLOCK_SRC:
      if (insn->n != 3) return refuse("bad clock instruction");
      sd->state.clock_source = d[1];
      sd->state.clock_period_ns = d[2];
      break;
    case INSN_CONFIG_ARM:
      sd->state.armed = true;
      break;
    // Stops the count but keeps its value and the mode, unlike comedi_reset.
    case INSN_CONFIG_DISARM:
      sd->state.armed = false;
      break;
    default:
      return refuse("configuration not simulated");
  }
  // Success is the number of data values, 3 for a gate instruction and 1 for a bare disarm, so
  // callers have to test for a negative result and not for 0.
  return static_cast<int>(insn->n);
}

}  // extern "C"
