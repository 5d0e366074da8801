// Start-up failures of the client blocks, each in a child process: the exact
// message on standard output and exit status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "child_process.hpp"
#include "loopback.hpp"

namespace {

using namespace orvel_test;

using Dispatcher = void (*)(int, python_block*);
// One test body drives every block through the dispatch pointer. The connects flag only decides
// whether a block gets the Refused case.
struct ClientBlock {
  const char* name;
  Dispatcher dispatch;
  bool connects;
};
const ClientBlock kClients[] = {{"TCPsocketAsync", TCPsocketAsync, true},
                                {"TCPsocketTxRx", TCPsocketTxRx, true},
                                {"UDPsocketTx", UDPsocketTx, false}};

enum class Failure { UnsetVariable, UnresolvableHost, UnresolvableHostFromVariable, Refused };
struct FailureCase {
  const char* name;
  Failure failure;
};
const FailureCase kFailures[] = {{"UnsetVariable", Failure::UnsetVariable},
                                 {"UnresolvableHost", Failure::UnresolvableHost},
                                 {"UnresolvableHostFromVariable", Failure::UnresolvableHostFromVariable},
                                 {"Refused", Failure::Refused}};

using InitCase = std::tuple<ClientBlock, FailureCase>;
class ClientInit : public ::testing::TestWithParam<InitCase> {};

// Every block with every failure, except a refused connection for the UDP
// sender, which does not connect.
std::vector<InitCase> init_cases() {
  // Gives 11 cases: four failures for each of the two connecting blocks and three for UDPsocketTx.
  std::vector<InitCase> cases;
  for (const auto& client : kClients)
    for (const auto& failure : kFailures)
      if (client.connects || failure.failure != Failure::Refused) cases.emplace_back(client, failure);
  return cases;
}

TEST_P(ClientInit, EndsWithTheFixedMessageAndStatusOne) {
  const auto [client, failure] = GetParam();
  int port = 0;
  // Held until the test ends, since the port goes on refusing only while this socket is open. The
  // child inherits the descriptor through fork.
  const Fd refusing = refusing_tcp_port(&port);
  std::string host = "127.0.0.1", expected;
  switch (failure.failure) {
    case Failure::UnsetVariable:
      // A leading $ makes the block take the host from the environment. The message names the
      // variable without the $.
      host = "$ORVEL_TEST_UNSET_HOST";
      expected = "environment variable \"ORVEL_TEST_UNSET_HOST\" not set\n";
      break;
    case Failure::UnresolvableHost:
      host = "no-such-host.invalid";
      expected = "gethostbyname failure \"no-such-host.invalid\" unresolved\n";
      break;
    case Failure::UnresolvableHostFromVariable:
      host = "$ORVEL_TEST_BAD_HOST";
      // The message shows the value of the variable, not its name, so it equals the one for a host
      // given directly.
      expected = "gethostbyname failure \"no-such-host.invalid\" unresolved\n";
      break;
    case Failure::Refused:
      // 111 is ECONNREFUSED on Linux.
      expected = "client: connect to \"127.0.0.1\" failure: 111\n";
      break;
  }
  // The variables are changed in the child, so the environment of the test process stays as it
  // was.
  auto child = run_in_child([&] {
    unsetenv("ORVEL_TEST_UNSET_HOST");
    setenv("ORVEL_TEST_BAD_HOST", "no-such-host.invalid", 1);
    // The port refuses in every case, so the host cases also show that resolving fails before a
    // connection is tried.
    BlockUnderTest b({1}, {}, {}, {port, 0, 0, 0, 0}, host);
    client.dispatch(FLAG_INIT, b.record());
  });
  // Status 0 would mean that init returned, because run_in_child() then exits with 0.
  EXPECT_EQ(child.exit_status, 1);
  EXPECT_EQ(child.out, expected);
  EXPECT_EQ(child.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientInit,
                         ::testing::ValuesIn(init_cases()),
                         [](const auto& info) {
                           // Gives names such as TCPsocketAsync_Refused.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
