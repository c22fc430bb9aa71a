#pragma once

// Readers of the configuration on other threads while transfers run again
// and again: each read must give the in-initialisation error or the values
// of one whole transferred configuration, never a mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TransferOutcome.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"

namespace qor::tessiv::testing {

// What a reader may see of one transferred configuration.
struct WholeConfiguration {
  std::vector<std::string> segmenters;
  std::string databaseName;
};

// Runs `transfers` in turn, at least 400 in all and on until three readers
// have seen some whole configurations between them (a busy machine may hold
// the readers back), while the readers copy the segmenters one name at a
// time (through the reference the accessor returned) and then read the
// database name. Each read must give the error or the value of one of
// `wholes`; two reads may see two configurations.
inline void expectReadersSeeWholeConfigurations(std::vector<std::function<void()>> const& transfers,
                                                std::vector<WholeConfiguration> const& wholes) {
  transfers.front()();
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0}, whole{0};
  auto const known = [&](auto member, auto const& value) {
    return std::any_of(wholes.begin(), wholes.end(),
                       [&](WholeConfiguration const& w) { return w.*member == value; });
  };
  auto const reader = [&] {
    utility::Configuration const& c = utility::Configuration::instance();
    while (!done) {
      try {
        std::vector<std::string> segmenters;
        for (std::string const& name : c.segmenters()) {
          segmenters.push_back(name);
          std::this_thread::yield();
        }
        std::string const databaseName = c.databaseName();
        bool const one = known(&WholeConfiguration::segmenters, segmenters) &&
                         known(&WholeConfiguration::databaseName, databaseName);
        (one ? whole : mixed)++;
      } catch (std::runtime_error const& e) {
        if (std::string(e.what()) != kInitialising) ++mixed;
      }
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (std::size_t i = 0; i < 400 || (whole < 50 && std::chrono::steady_clock::now() < deadline);
       ++i) {
    transfers[i % transfers.size()]();
  }
  done = true;
  for (auto& thread : readers) thread.join();
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_GT(whole.load(), 0);
}

}  // namespace qor::tessiv::testing
