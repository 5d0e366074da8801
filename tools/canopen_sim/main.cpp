// canopen_sim: simulated CANopen nodes behind an SLCAN adapter on a
// pseudo-terminal. Give the printed device path (or the --link path) to the
// CAN blocks of a model as their device text.
#include <getopt.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "canopen_sim.hpp"

namespace {

// The handler only stores this flag, and main does the unlinking and printing after its wait,
// because printf is not safe inside a signal handler. volatile makes the loop in main read it
// afresh on every pass.
volatile sig_atomic_t stop_requested = 0;
void on_signal(int) { stop_requested = 1; }

// Printed on stdout for -h and on stderr by fail(). The defaults quoted for speed, gain and
// encoder speed repeat the initialisers of Physics, so change both together.
const char kUsage[] =
    "Usage: canopen_sim [OPTIONS]\n"
    "Simulated CANopen nodes behind an SLCAN adapter on a pseudo-terminal.\n\n"
    "Nodes (at least one, IDs 1-127):\n"
    "  --epos N            Maxon EPOS drive\n"
    "  --faulhaber N       Faulhaber 5XXX/3XXX drive\n"
    "  --baumer N[,REQ,ANS] Baumer encoder; SDO requests on COB-ID REQ and\n"
    "                      answers on ANS (default 0x600+N, 0x580+N)\n"
    "Options:\n"
    "  --set N:INDEX:SUB=VALUE  preset an object (numbers in C notation)\n"
    "  --link PATH         also reach the device through the symbolic link PATH\n"
    "  --speed C           counts/s of a drive moving to a target (20000)\n"
    "  --gain G            counts/s per unit of current or torque set-point (10)\n"
    "  --baumer-speed C    counts/s of the encoder shaft (0)\n"
    "  --answers           log the nodes' answers too\n"
    "  --quiet             log nothing (else, at the end, whether each drive is\n"
    "                      left with operation enabled)\n"
    "  --crlf, --lowercase end lines with \\r\\n, write hex in lower case\n"
    "  -h, --help          this text\n";

// Base 0 accepts C notation: "0x10" gives 16 and "010" gives 8. strtol sets errno on overflow but
// never clears it, hence the reset before the call. Empty text fails on end == s, and "12x" fails
// because end stops at the x.
bool parse_long(const char* s, long& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtol(s, &end, 0);
  return errno == 0 && end != s && *end == '\0';
}

// id is written only on success, and the range check comes before the cast, so 257 is refused
// instead of wrapping to 1.
bool node_id(const char* s, uint8_t& id) {
  long v = 0;
  if (!parse_long(s, v) || v < 1 || v > 127) return false;
  id = static_cast<uint8_t>(v);
  return true;
}

// A frame 0x601 with the bytes 40 41 prints as "rx 601 [2] 40 41". The flush lets each line
// through at once when stdout is a pipe or a file.
void print_frame(const orvel::sim::CanFrame& f, bool received) {
  std::printf("%s %03X [%d]", received ? "rx" : "tx", static_cast<unsigned>(f.id), f.len);
  for (int i = 0; i < f.len; ++i) std::printf(" %02X", f.data[i]);
  std::printf("\n");
  std::fflush(stdout);
}

struct Preset {
  uint8_t node;
  uint16_t index;
  uint8_t sub;
  uint32_t value;
};

// Status 2 marks a bad command line. std::exit does not destroy main's locals, so this is called
// only before sim.start().
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "canopen_sim: %s\n%s", what.c_str(), kUsage);
  std::exit(2);
}

}  // namespace

// Parsing only collects nodes and presets; they are applied afterwards in a fixed order:
// simulator, nodes, presets, start, link. So --set 5:... may stand before --epos 5. Returns 0 for
// -h or after SIGINT or SIGTERM, and 1 when the start or the link fails.
int main(int argc, char** argv) {
  using orvel::sim::NodeKind;
  struct NodeSpec {
    NodeKind kind;
    uint8_t id;
    // -1 means no COB-IDs were given, and the node is then added through add_node() with its
    // defaults.
    long req = -1, ans = -1;
  };
  std::vector<NodeSpec> specs;
  std::vector<Preset> presets;
  orvel::sim::SimOptions options;
  options.keep_received = false;  // the log is printed, never read back
  std::string link;
  bool answers = false, quiet = false;

  // Values from 256 up cannot collide with a short option, which getopt_long returns as its
  // character code.
  enum { kEpos = 256, kFaulhaber, kBaumer, kSet, kLink, kSpeed, kGain, kBaumerSpeed, kAnswers,
         kQuiet, kCrlf, kLower };
  static const option longopts[] = {
      {"epos", required_argument, nullptr, kEpos},
      {"faulhaber", required_argument, nullptr, kFaulhaber},
      {"baumer", required_argument, nullptr, kBaumer},
      {"set", required_argument, nullptr, kSet},
      {"link", required_argument, nullptr, kLink},
      {"speed", required_argument, nullptr, kSpeed},
      {"gain", required_argument, nullptr, kGain},
      {"baumer-speed", required_argument, nullptr, kBaumerSpeed},
      {"answers", no_argument, nullptr, kAnswers},
      {"quiet", no_argument, nullptr, kQuiet},
      {"crlf", no_argument, nullptr, kCrlf},
      {"lowercase", no_argument, nullptr, kLower},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0}};

  for (int c; (c = getopt_long(argc, argv, "h", longopts, nullptr)) != -1;) {
    switch (c) {
      case 'h': std::fputs(kUsage, stdout); return 0;
      case kEpos:
      case kFaulhaber: {
        NodeSpec s{c == kEpos ? NodeKind::kEpos : NodeKind::kFaulhaber, 0};
        if (!node_id(optarg, s.id)) fail(std::string("bad node ID: ") + optarg);
        specs.push_back(s);
        break;
      }
      case kBaumer: {
        std::string arg = optarg;
        NodeSpec s{NodeKind::kBaumer, 0};
        const auto comma = arg.find(',');
        // Without a comma, substr(0, npos) is the whole text, so "5" and "5,0x605,0x585" both
        // yield node 5 here.
        if (!node_id(arg.substr(0, comma).c_str(), s.id)) fail("bad node ID: " + arg);
        if (comma != std::string::npos) {
          const auto second = arg.find(',', comma + 1);
          // Both COB-IDs or neither: "5,0x605" is refused. The missing comma is tested first, as
          // second + 1 would otherwise wrap to 0. A third comma lands in the answer text, where
          // parse_long refuses it.
          if (second == std::string::npos ||
              !parse_long(arg.substr(comma + 1, second - comma - 1).c_str(), s.req) ||
              !parse_long(arg.substr(second + 1).c_str(), s.ans) || s.req < 1 || s.req > 0x7FF ||
              s.ans < 1 || s.ans > 0x7FF)
            fail("bad Baumer COB-IDs: " + arg);
        }
        specs.push_back(s);
        break;
      }
      case kSet: {
        int node = 0, index = 0, sub = 0;
        long long value = 0;
        char tail = 0;
        // The trailing %c catches leftover text: "5:0x6060:0=1x" converts five items instead of
        // four and is refused.
        if (std::sscanf(optarg, "%i:%i:%i=%lli%c", &node, &index, &sub, &value, &tail) != 4 ||
            node < 1 || node > 127 || index < 0 || index > 0xFFFF || sub < 0 || sub > 0xFF)
          fail(std::string("bad --set: ") + optarg);
        // A negative value is stored as two's complement: -1 becomes 0xFFFFFFFF.
        presets.push_back({static_cast<uint8_t>(node), static_cast<uint16_t>(index),
                           static_cast<uint8_t>(sub), static_cast<uint32_t>(value)});
        break;
      }
      case kLink: link = optarg; break;
      case kSpeed: options.physics.max_speed = std::atof(optarg); break;
      case kGain: options.physics.gain = std::atof(optarg); break;
      case kBaumerSpeed: options.physics.baumer_speed = std::atof(optarg); break;
      case kAnswers: answers = true; break;
      case kQuiet: quiet = true; break;
      case kCrlf: options.crlf = true; break;
      case kLower: options.lowercase = true; break;
      default: fail("unknown option");
    }
  }
  if (optind < argc) fail(std::string("unexpected argument: ") + argv[optind]);
  if (specs.empty()) fail("no node given");

  // The constructor takes the options by value, so the callback has to be set before sim is built.
  if (!quiet)
    options.on_frame = [answers](const orvel::sim::CanFrame& f, bool received) {
      if (received || answers) print_frame(f, received);
    };
  orvel::sim::Simulator sim(options);
  for (const auto& s : specs) {
    // Testing req is enough, since parsing sets req and ans together or ends the run.
    if (s.kind == NodeKind::kBaumer && s.req >= 0)
      sim.add_baumer(s.id, static_cast<uint16_t>(s.req), static_cast<uint16_t>(s.ans));
    else
      sim.add_node(s.kind, s.id);
  }
  for (const auto& p : presets) {
    bool ok = false;
    try {
      ok = sim.with_node(p.node, [&](orvel::sim::Node& n) { return n.set_object(p.index, p.sub, p.value); });
    } catch (const std::exception&) {
      fail("--set names node " + std::to_string(p.node) + ", which is not simulated");
    }
    if (!ok) fail("--set names an object the node does not have");
  }

  // Held back outside sigsuspend, so that a signal arriving between the test
  // of stop_requested and the wait cannot be missed.
  sigset_t stop_signals, previous;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Blocked before sim.start() because a new thread inherits its creator's signal mask, which
  // leaves these signals to the main thread.
  sigprocmask(SIG_BLOCK, &stop_signals, &previous);
  // The two signals are removed even if the parent process had them blocked; otherwise sigsuspend
  // would never wake for them.
  sigset_t waiting = previous;
  sigdelset(&waiting, SIGINT);
  sigdelset(&waiting, SIGTERM);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  std::string error;
  if (!sim.start(error)) {
    std::fprintf(stderr, "canopen_sim: %s\n", error.c_str());
    return 1;
  }
  if (!link.empty()) {
    // Only an old link is replaced, never a file that happens to have the name.
    struct stat st {};
    // lstat looks at the link itself, so a dangling link from an earlier run is found too. With
    // anything else under that name, symlink fails and the run ends with status 1.
    if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.c_str());
    if (::symlink(sim.device_path().c_str(), link.c_str()) != 0) {
      std::fprintf(stderr, "canopen_sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
      return 1;
    }
  }
  // Printed once the device is served and the link exists, so a script can wait for this line
  // before opening the path.
  std::printf("canopen_sim: SLCAN on %s\n", (link.empty() ? sim.device_path() : link).c_str());
  std::fflush(stdout);

  while (!stop_requested) sigsuspend(&waiting);
  // sigsuspend has restored the blocking mask, so a second Ctrl-C stays pending and cannot cut
  // this cleanup short.
  if (!link.empty()) ::unlink(link.c_str());
  // Where each drive was left: a run that ended must not leave one enabled.
  if (!quiet)
    for (const auto& s : specs)
      if (s.kind != NodeKind::kBaumer)
        std::printf("canopen_sim: node %d %s\n", s.id,
                    sim.with_node(s.id, [](orvel::sim::Node& n) { return n.operation_enabled(); })
                        ? "operation enabled"
                        : "operation disabled");
  // The status is 0 even when a drive was left enabled; only the printed lines tell.
  return 0;
}
