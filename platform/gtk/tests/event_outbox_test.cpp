#include "platform/gtk/event_outbox.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/json.h"

namespace quillane {
namespace {

using Batches = std::vector<std::string>;

TEST(EventOutbox, OneTurnsEventsBecomeOneBatchInTheirOrder) {
  EventOutbox outbox;
  EXPECT_TRUE(outbox.add("\"a\"", "1"));
  EXPECT_FALSE(outbox.add("\"b\"", "{\"k\":[true,null]}"));
  EXPECT_FALSE(outbox.add("\"a\"", "2"));
  EXPECT_EQ(outbox.take_batches(), Batches{R"(["a",1,"b",{"k":[true,null]},"a",2])"});
  EXPECT_TRUE(outbox.empty());
  EXPECT_EQ(outbox.take_batches(), Batches{});
  // After a send, the next event asks for a send of its own.
  EXPECT_TRUE(outbox.add("\"a\"", "3"));
  outbox.clear();
  EXPECT_TRUE(outbox.empty());
  EXPECT_TRUE(outbox.add("\"a\"", "null"));
  EXPECT_EQ(outbox.take_batches(), Batches{R"(["a",null])"});
}

// Over generated bursts: every batch is a JSON array, and the batches read
// in order hold the events in order; no batch passes the bound unless it
// holds one event alone; and no two neighbouring batches could have been one.
TEST(EventOutbox, BatchesKeepOrderAndStayWithinTheirBound) {
  std::mt19937 random(17);
  for (int round = 0; round < 300; ++round) {
    const std::size_t bound = 40 + random() % 400;
    EventOutbox outbox(bound);
    Json expected = Json::array();
    const int events = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < events; ++i) {
      Json payload = {{"seq", i}, {"text", std::string(random() % (bound + 50), 'x')}};
      std::string name = i % 3 ? "e" : "other-event";
      expected.push_back(name);
      expected.push_back(payload);
      EXPECT_EQ(outbox.add(Json(name).dump(), payload.dump()), i == 0);
    }
    Json joined = Json::array();
    std::vector<std::size_t> sizes, counts, first_sizes;
    for (const std::string& batch : outbox.take_batches()) {
      Json parsed = Json::parse(batch, nullptr, false);
      ASSERT_TRUE(parsed.is_array() && parsed.size() % 2 == 0) << batch;
      if (!sizes.empty()) {
        // The first event of this batch, appended to the one before with a comma.
        std::string first = parsed[0].dump() + "," + parsed[1].dump();
        EXPECT_GT(sizes.back() + 1 + first.size(), bound) << "round " << round;
      }
      sizes.push_back(batch.size());
      counts.push_back(parsed.size() / 2);
      for (const Json& item : parsed) joined.push_back(item);
    }
    ASSERT_EQ(joined, expected) << "round " << round;
    for (std::size_t b = 0; b < sizes.size(); ++b)
      EXPECT_TRUE(sizes[b] <= bound || counts[b] == 1) << "round " << round << " batch " << b;
  }
}

}  // namespace
}  // namespace quillane
