// Who can reach the monitor's page, and by which names: the URLs printed at
// start, and the Host headers a request may carry. A page of another site
// that rebinds its own name to this machine sends that name as its Host:
// only the addresses the server listens on, and this machine's names for
// them, are answered. Pure functions of what the system says.
#pragma once

#include <string>
#include <vector>

namespace orvel::monitor {

struct Reach {
  std::vector<std::string> urls;   // without the token: "http://127.0.0.1:8080/"
  std::vector<std::string> hosts;  // Host header values answered: "127.0.0.1:8080", ...
  bool from_network = false;       // some address is not loopback
};

// `address`: the dotted address the server listens on (0.0.0.0 for every
// interface); `machine_addresses`: the machine's IPv4 addresses (used for
// 0.0.0.0); `host_name`: the machine's name, or "".
Reach reach_of(const std::string& address, int port,
               const std::vector<std::string>& machine_addresses, const std::string& host_name);

// Whether a dotted IPv4 address is in 127.0.0.0/8.
bool is_loopback(const std::string& address);

// The case-insensitive Host check.
bool host_is_answered(const Reach& reach, const char* host);

}  // namespace orvel::monitor
