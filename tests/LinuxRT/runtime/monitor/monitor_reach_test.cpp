// Which URLs the monitor prints and which Host headers it answers, for the
// addresses it may listen on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reach.hpp"

namespace {

using orvel::monitor::host_is_answered;
using orvel::monitor::reach_of;
using Strings = std::vector<std::string>;

TEST(Reach, LoopbackIsAnsweredByAddressAndLocalhostOnly) {
  const auto r = reach_of("127.0.0.1", 8080, {"10.1.2.3"}, "rig");
  EXPECT_EQ(r.urls, Strings{"http://127.0.0.1:8080/"});
  EXPECT_EQ(r.hosts, (Strings{"127.0.0.1:8080", "127.0.0.1", "localhost:8080", "localhost"}));
  EXPECT_FALSE(r.from_network);
  // Without the port too, as civetweb's client sends it.
  for (const char* host : {"127.0.0.1:8080", "localhost:8080", "LocalHost:8080", "127.0.0.1", "localhost"})
    EXPECT_TRUE(host_is_answered(r, host)) << host;
  // A rebound name, another port, this machine's other address, no Host.
  for (const char* host : {"evil.example:8080", "evil.example", "127.0.0.1:8081", "10.1.2.3:8080",
                           "rig:8080", "127.0.0.1:8080.evil.example", ""})
    EXPECT_FALSE(host_is_answered(r, host)) << host;
  EXPECT_FALSE(host_is_answered(r, nullptr));
}

TEST(Reach, EveryInterfaceIsEveryAddressAndTheHostName) {
  const auto r = reach_of("0.0.0.0", 8080, {"127.0.0.1", "192.168.7.20", "10.0.0.5"}, "rig");
  EXPECT_EQ(r.urls, (Strings{"http://127.0.0.1:8080/", "http://192.168.7.20:8080/",
                             "http://10.0.0.5:8080/", "http://rig:8080/"}));
  EXPECT_TRUE(r.from_network);
  for (const char* host : {"127.0.0.1:8080", "192.168.7.20:8080", "10.0.0.5:8080", "rig:8080", "RIG:8080",
                           "localhost:8080"})
    EXPECT_TRUE(host_is_answered(r, host)) << host;
  for (const char* host : {"0.0.0.0:8080", "evil.example:8080", "192.168.7.21:8080"})
    EXPECT_FALSE(host_is_answered(r, host)) << host;
  // With only loopback up now, every interface still includes those to come.
  const auto alone = reach_of("0.0.0.0", 8080, {"127.0.0.1"}, "rig");
  EXPECT_EQ(alone.urls, (Strings{"http://127.0.0.1:8080/", "http://rig:8080/"}));
  EXPECT_TRUE(alone.from_network);
}

TEST(Reach, OneNetworkAddressIsReachableFromTheNetworkAndNotAsLocalhost) {
  const auto r = reach_of("192.168.7.20", 80, {}, "rig");
  EXPECT_EQ(r.urls, Strings{"http://192.168.7.20:80/"});
  EXPECT_TRUE(r.from_network);
  EXPECT_TRUE(host_is_answered(r, "192.168.7.20"));
  EXPECT_TRUE(host_is_answered(r, "192.168.7.20:80"));
  EXPECT_FALSE(host_is_answered(r, "localhost:80"));
  EXPECT_FALSE(host_is_answered(r, "rig:80"));
  EXPECT_FALSE(reach_of("127.0.0.5", 9000, {}, "").from_network);
}

}  // namespace
