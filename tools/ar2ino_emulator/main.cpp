// ar2ino_emulator: serves the I/O board's protocol on a pseudo-terminal so
// that a model with the Arduino blocks runs without a board. Inputs are set
// with commands on standard input; output changes are printed.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "ar2ino_emulator.hpp"
#include "ar2ino_wire.h"

namespace {

const char* const kUsage =
    "Usage: ar2ino_emulator [--link PATH] [--verbose]\n"
    "  --link PATH  also make PATH a symbolic link to the emulated device\n"
    "  --verbose    print every request, readings included\n"
    "Commands on standard input:\n"
    "  analog PIN READING   set the analog reading of PIN (0 ... 1023)\n"
    "  digital PIN LEVEL    set the level read on PIN (0 or 1)\n"
    "  encoder PIN COUNT    set the encoder count of PIN\n"
    "  show                 print the modes and outputs the host has set\n"
    "  quit                 stop (so do SIGINT and SIGTERM)\n";

// Lines come from the main thread, the command thread and the emulator's serving thread; the lock
// keeps them from mixing.
std::mutex print_mutex;

// std::endl flushes after each line, so a program reading the output through a pipe sees a change
// at once.
void print_line(const std::string& line) {
  std::lock_guard lock(print_mutex);
  std::cout << line << std::endl;
}

// Byte 0 of a request is the command and byte 1 the pin; request_value extracts the value. A
// kWritePwm request for pin 9 with value 128 becomes "pin 9 pwm 128".
std::string describe(const ar2ino_emulator::Request& r) {
  const int pin = r[1];
  const int value = ar2ino::request_value(r.data());
  std::ostringstream s;
  s << "pin " << pin << ' ';
  switch (r[0]) {
    case ar2ino::kSetMode:
      s << "mode "
        << (value == ar2ino::kModeInput     ? "input"
            : value == ar2ino::kModeOutput  ? "output"
            : value == ar2ino::kModeEncoder ? "encoder"
                                            : "?");
      break;
    case ar2ino::kReadAnalog: s << "analog reading requested"; break;
    case ar2ino::kWritePwm: s << "pwm " << value; break;
    case ar2ino::kReadEncoder: s << "encoder count requested"; break;
    case ar2ino::kReadDigital: s << "digital reading requested"; break;
    case ar2ino::kWriteDigital: s << "digital " << (value != 0 ? 1 : 0); break;
    case ar2ino::kWriteAnalog: s << "analog " << value; break;
    default:
      // The int conversion matters: a std::uint8_t would be streamed as a character, not as a
      // number.
      s << "unknown command " << int{r[0]};
      break;
  }
  return s.str();
}

bool is_reading_request(const ar2ino_emulator::Request& r) {
  return r[0] == ar2ino::kReadAnalog || r[0] == ar2ino::kReadEncoder ||
         r[0] == ar2ino::kReadDigital;
}

// Pins on which the host has set nothing are skipped. On a printed pin, a field still unset shows
// as -1, the value of kUnset. The fields are loaded one by one while requests may be arriving, so
// a line is not a snapshot of a single moment.
void show(const ar2ino_emulator::Emulator& e) {
  for (int pin = 0; pin < ar2ino_emulator::kPins; ++pin) {
    if (e.mode(pin) == ar2ino_emulator::kUnset && e.pwm(pin) == ar2ino_emulator::kUnset &&
        e.analog_output(pin) == ar2ino_emulator::kUnset &&
        e.digital_output(pin) == ar2ino_emulator::kUnset)
      continue;
    std::ostringstream s;
    s << "pin " << pin << ": mode " << e.mode(pin) << ", pwm " << e.pwm(pin) << ", analog "
      << e.analog_output(pin) << ", digital " << e.digital_output(pin);
    print_line(s.str());
  }
}

bool valid_pin(int pin) { return pin >= 0 && pin < ar2ino_emulator::kPins; }

// Runs on its own thread until "quit" or the end of standard input; both leave the loop and stop
// the program. A blank line is ignored, and a line that cannot be used is echoed with a hint.
void read_commands(ar2ino_emulator::Emulator& e) {
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string verb;
    long pin = -1, value = 0;
    if (!(words >> verb)) continue;
    if (verb == "quit") break;
    if (verb == "show") {
      show(e);
      continue;
    }
    if (verb == "help") {
      print_line(kUsage);
      continue;
    }
    // The numbers are parsed before the verb is looked at, so an unknown verb without two numbers
    // is rejected here and one with them in the last branch below.
    if (!(words >> pin >> value) || !valid_pin(static_cast<int>(pin))) {
      print_line("? " + line + "   (try: help)");
      continue;
    }
    const int p = static_cast<int>(pin);
    if (verb == "analog") e.set_analog_input(p, static_cast<std::int32_t>(value));
    else if (verb == "digital") e.set_digital_input(p, value != 0);
    else if (verb == "encoder") e.set_encoder_count(p, static_cast<std::int32_t>(value));
    else print_line("? " + line + "   (try: help)");
  }
  // SIGTERM is blocked in every thread, so it does not kill the process: it stays pending until
  // sigwait in main takes it, and main then leaves by its usual path.
  kill(getpid(), SIGTERM);
}

}  // namespace

int main(int argc, char** argv) {
  std::string link;
  bool verbose = false;
  for (int k = 1; k < argc; ++k) {
    // A --link with no path after it fails this test and falls through to the usage text with
    // status 2.
    if (std::strcmp(argv[k], "--link") == 0 && k + 1 < argc) link = argv[++k];
    else if (std::strcmp(argv[k], "--verbose") == 0) verbose = true;
    else {
      std::fputs(kUsage, std::strcmp(argv[k], "--help") == 0 ? stdout : stderr);
      return std::strcmp(argv[k], "--help") == 0 ? 0 : 2;
    }
  }

  // Signals are taken by sigwait below, on this thread only.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // This must come before the emulator is built, because its thread inherits the mask. Otherwise a
  // signal could be delivered to that thread and end the process before the link is removed.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  ar2ino_emulator::Emulator emulator(/*keep_requests=*/false);
  // The callback runs on the serving thread, so slow printing delays the next request. Readings
  // are left out by default because a model may ask for them every period.
  emulator.on_request([verbose](const ar2ino_emulator::Request& r) {
    if (verbose || !is_reading_request(r)) print_line(describe(r));
  });
  if (!link.empty()) {
    struct stat st {};
    // Only an old link is replaced, never a file of someone else's.
    if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(link.c_str());
    if (symlink(emulator.path().c_str(), link.c_str()) != 0) {
      std::perror(("ar2ino_emulator: cannot create " + link).c_str());
      return 1;
    }
  }
  print_line("ar2ino emulator serving " + emulator.path() + (link.empty() ? "" : " as " + link));

  // Detached because the thread may sit in getline for as long as standard input stays open;
  // joining it could block the exit after a signal.
  std::thread(read_commands, std::ref(emulator)).detach();
  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  if (!link.empty()) unlink(link.c_str());
  return 0;
}
