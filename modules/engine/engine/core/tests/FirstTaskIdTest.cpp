// Task ids count from 1 in each process, and a repair run at once takes an
// id too. A process of its own, so no other test has made a task before.

#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskIdReply.hpp"
#include "qor/tessiv/engine/messages/requests/RepairBitcodesRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;

class FirstTaskIdTest : public EngineTest {};

TEST_F(FirstTaskIdTest, TheFirstTaskIsOneAndARunAtOnceTakesTheNextId) {
  start(settings());
  EXPECT_EQ(as<AsyncTaskIdReply>(send(RepairBitcodesRequest(true))).taskId(), 1u);
  EXPECT_EQ(statusOf(send(RepairBitcodesRequest(false))).first, 0u);
  EXPECT_EQ(as<AsyncTaskIdReply>(send(RepairBitcodesRequest(true))).taskId(), 3u);
}

}  // namespace
}  // namespace qor::tessiv::testing
