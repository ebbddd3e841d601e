#include "platform/gtk/event_outbox.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quillane {
namespace {

using Scripts = std::vector<std::string>;

TEST(EventOutbox, OneTurnsEventsBecomeOneScriptInTheirOrder) {
  EventOutbox outbox;
  EXPECT_TRUE(outbox.add("\"a\"", "1"));
  EXPECT_FALSE(outbox.add("\"b\"", "{\"k\":[true,null]}"));
  EXPECT_FALSE(outbox.add("\"a\"", "2"));
  EXPECT_EQ(outbox.take_scripts(),
            Scripts{"window.__quillane_ipc&&window.__quillane_ipc.__deliver(\"a\",1);"
                    "window.__quillane_ipc&&window.__quillane_ipc.__deliver(\"b\",{\"k\":[true,null]});"
                    "window.__quillane_ipc&&window.__quillane_ipc.__deliver(\"a\",2);"});
  EXPECT_TRUE(outbox.empty());
  EXPECT_EQ(outbox.take_scripts(), Scripts{});
  // After a send, the next event asks for a send of its own.
  EXPECT_TRUE(outbox.add("\"a\"", "3"));
  outbox.clear();
  EXPECT_TRUE(outbox.empty());
  EXPECT_TRUE(outbox.add("\"a\"", "4"));
  EXPECT_EQ(outbox.take_scripts(), Scripts{delivery_statement("\"a\"", "4")});
}

// Over generated bursts: the scripts, read in order, are the events'
// statements in order; no script passes the bound unless it is one event
// alone; and no two neighbouring scripts could have been one.
TEST(EventOutbox, ScriptsKeepOrderAndStayWithinTheirBound) {
  std::mt19937 random(17);
  for (int round = 0; round < 300; ++round) {
    const std::size_t bound = 80 + random() % 400;
    EventOutbox outbox(bound);
    std::string expected;
    std::vector<std::size_t> statement_sizes;
    const int events = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < events; ++i) {
      std::string payload(random() % (bound + 50), 'x');
      payload += std::to_string(i);
      std::string statement = delivery_statement("\"e\"", payload);
      expected += statement;
      statement_sizes.push_back(statement.size());
      EXPECT_EQ(outbox.add("\"e\"", payload), i == 0);
    }
    Scripts scripts = outbox.take_scripts();
    std::string joined;
    for (const std::string& script : scripts) joined += script;
    ASSERT_EQ(joined, expected) << "round " << round;
    std::size_t next = 0;
    for (std::size_t s = 0; s < scripts.size(); ++s) {
      std::size_t size = 0, count = 0;
      while (size < scripts[s].size()) size += statement_sizes[next++], ++count;
      ASSERT_EQ(size, scripts[s].size());
      EXPECT_TRUE(size <= bound || count == 1) << "round " << round << " script " << s;
      if (s + 1 < scripts.size()) EXPECT_GT(size + statement_sizes[next], bound) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace quillane
