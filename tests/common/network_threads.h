// Test programs that open network links end only after every connection thread has finished: a
// thread still closing its link when the process exits holds OpenSSL's per-thread state, which
// the leak checker would then report.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "qv_net/net_client.h"

namespace qv::test {

class NetworkThreadsEnd : public testing::Environment {
 public:
  void TearDown() override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (net::network_threads_running() > 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(net::network_threads_running(), 0) << "a connection thread outlived its test";
  }
};

inline const bool kNetworkThreadsEnd =
    (testing::AddGlobalTestEnvironment(new NetworkThreadsEnd), true);

}  // namespace qv::test
