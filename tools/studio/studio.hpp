// orvel-studio's server: the page, and the API it calls to check, save,
// build and run a diagram. Loopback by default; every request needs the
// random token of the printed URL, and the Host (and Origin, where a
// browser sends one) must be this server's own.
#pragma once

#include <memory>
#include <string>

namespace orvel::studio {

struct StudioOptions {
  std::string diagram;      // the diagram opened at start ("" for a new one)
  std::string address = "127.0.0.1";
  std::string port = "0";   // 0: a free port
  std::string catalogue;    // "" for the installed one
  std::string package_dir;  // the OrvelRT CMake package, "" for the installed one
};

class Studio;
struct StudioStop {
  void operator()(Studio* studio) const;  // stops the server and the programs it runs
};
using StudioPtr = std::unique_ptr<Studio, StudioStop>;

// Starts the server; null after printing why it cannot start.
StudioPtr start_studio(const StudioOptions& options);
// The server's URL with its token.
std::string studio_url(const Studio& studio);

}  // namespace orvel::studio
