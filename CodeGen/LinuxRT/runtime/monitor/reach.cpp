#include "reach.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>

namespace orvel::monitor {

bool is_loopback(const std::string& address) {
  in_addr a{};
  return inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

Reach reach_of(const std::string& address, int port,
               const std::vector<std::string>& machine_addresses, const std::string& host_name) {
  Reach r;
  const bool every_interface = address == "0.0.0.0";
  std::vector<std::string> names;
  if (every_interface) {
    // The loopback URL first: it opens on this machine whatever its network.
    names.push_back("127.0.0.1");
    for (const auto& a : machine_addresses)
      if (a != "127.0.0.1") names.push_back(a);
  } else {
    names.push_back(address);
  }
  // Every interface includes those that come up later.
  r.from_network = every_interface;
  for (const auto& n : names) r.from_network = r.from_network || !is_loopback(n);
  const bool any_loopback = std::any_of(names.begin(), names.end(), is_loopback);
  const std::string suffix = ":" + std::to_string(port);
  for (const auto& n : names) r.urls.push_back("http://" + n + suffix + "/");
  if (every_interface && !host_name.empty()) {
    r.urls.push_back("http://" + host_name + suffix + "/");
    names.push_back(host_name);
  }
  if (any_loopback) names.push_back("localhost");
  // Also without the port: a browser leaves the default port out, and some
  // clients (civetweb's own, which orvel-studio uses) always do. A name of
  // this machine without its port is no name a rebinding site controls.
  for (const auto& n : names) {
    r.hosts.push_back(n + suffix);
    r.hosts.push_back(n);
  }
  return r;
}

bool host_is_answered(const Reach& reach, const char* host) {
  if (host == nullptr) return false;
  const std::string given = host;
  return std::any_of(reach.hosts.begin(), reach.hosts.end(), [&](const std::string& h) {
    return h.size() == given.size() &&
           std::equal(h.begin(), h.end(), given.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) ==
                    std::tolower(static_cast<unsigned char>(b));
           });
  });
}

}  // namespace orvel::monitor
