// orvel-studio: draw, check, build, run and tune a diagram in the browser.
//
//   orvel-studio [-a ADDRESS] [-p PORT] [--package DIR] [--catalogue FILE] [DIAGRAM.yaml]
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "studio.hpp"

namespace {

// Help goes to stderr for a bad command line and for -h alike; main's exit status, 2 or 0, tells
// the two apart.
void usage() {
  std::fputs(
      "usage: orvel-studio [-a ADDRESS] [-p PORT] [--package DIR] [--catalogue FILE] [DIAGRAM.yaml]\n"
      "Serves the studio page on ADDRESS:PORT (default 127.0.0.1 and a free port) and prints\n"
      "its URL, with the token every request needs. --package names the OrvelRT CMake\n"
      "package the model programs are built with (default: the one installed with the studio).\n",
      stderr);
}

}  // namespace

int main(int argc, char** argv) {
  orvel::studio::StudioOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Captures i by reference, so taking a value also moves the loop past it: with "-p 8080" at i
    // = 1, i becomes 2 and the loop goes on at 3.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      into = argv[++i];
    };
    if (a == "-a" || a == "--address") value(options.address);
    else if (a == "-p" || a == "--port") value(options.port);
    else if (a == "--package") value(options.package_dir);
    else if (a == "--catalogue") value(options.catalogue);
    else if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      usage();
      return 2;
    } else options.diagram = a;
  }
  if (options.address != "127.0.0.1" && options.address != "localhost")
    std::fprintf(stderr,
                 "orvel-studio: listening on %s: the studio can be reached from the network by "
                 "anyone who has its URL, and it builds and runs programs as you\n",
                 options.address.c_str());
  // At most five digits, so the std::stoi in Studio::start stays in range. "0" passes and asks for
  // a free port.
  if (options.port.empty() || options.port.find_first_not_of("0123456789") != std::string::npos ||
      options.port.size() > 5) {
    std::fprintf(stderr, "orvel-studio: \"%s\" is not a port number\n", options.port.c_str());
    return 2;
  }
  // The server's threads start with the stop signals blocked; the main
  // thread waits for one of them.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  // A new thread inherits its creator's mask. Blocked only after start_studio, a SIGINT could land
  // on a server thread and end the process by default action, skipping studio.reset().
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  auto studio = orvel::studio::start_studio(options);
  if (!studio) return 1;
  std::printf("orvel-studio: %s\n", orvel::studio::studio_url(*studio).c_str());
  // Into a pipe stdout is buffered, and main now sleeps in sigwait, so the URL would stay unseen
  // without this.
  std::fflush(stdout);
  int signal_number = 0;
  sigwait(&stops, &signal_number);
  studio.reset();
  return 0;
}
