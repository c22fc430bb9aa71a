#pragma once

// What the engine API's tests share: statuses as comparable pairs, the two
// texts of 101, and a composer fixture that hands out the result an API
// function would take from the pool.

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "qor/tessiv/api/ApiResponseComposer.hpp"
#include "qor/tessiv/api/results/StatusResult.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::api::testing {

using Status = std::pair<unsigned, std::string>;

inline Status statusOf(StatusResult const& status) {
  return {status.statusCode, status.description};
}

inline constexpr char kNotInitialized[] =
    "API was not initialized properly. Call an initialization function first.";
inline constexpr char kAfterReset[] =
    "API was not initialized properly after reset. Call an initialization function first.";

class ComposerTest : public ::testing::Test {
 protected:
  // The result an API function taking R gets for `reply`.
  template <class R>
  std::unique_ptr<R> compose(engine::messages::Reply const& reply) {
    return composer.dispatch(reply)->template get<R>();
  }

  ApiResponseComposer composer;
};

}  // namespace qor::tessiv::api::testing
