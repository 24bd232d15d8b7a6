// A client's waiting frames without a socket: what is counted against the waiting budget and for
// how long, when the writer is woken, and whom the caps and the budget drop. The strand is a list
// of what was posted to it, run when the test says.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qv_relay/outbox.h"

namespace qv::relay {
namespace {

struct Strand {
  std::vector<std::function<void()>> posted;
  int wakes = 0;
  std::vector<std::pair<std::string, std::size_t>> behind;  // why, and how many bytes waited

  OutboxHooks hooks() {
    OutboxHooks h;
    h.post = [this](std::function<void()> f) { posted.push_back(std::move(f)); };
    h.wake_writer = [this] { ++wakes; };
    h.behind = [this](std::string_view why, std::size_t bytes) {
      behind.emplace_back(std::string(why), bytes);
    };
    return h;
  }
  void run() {
    for (std::size_t i = 0; i < posted.size(); ++i) posted[i]();
    posted.clear();
  }
};

Frame frame(std::size_t bytes, std::uint8_t fill = 0) {
  return std::make_shared<const codec::Bytes>(bytes, fill);
}

// Frames go out in order, each counted from its push until its write has ended; the writer is
// woken once for each time it waited, and a closed queue lets what it holds go out, then stops.
TEST(RelayOutbox, FramesCountUntilWrittenAndWakeAWaitingWriter) {
  auto waiting =
      std::make_shared<MemoryShares>(MemoryShares::Limits{.total = 1 << 20, .per_address = 1 << 20});
  Strand strand;
  auto out = Outbox::make(waiting, {"a", "a"}, strand.hooks());
  bool done = false;
  EXPECT_EQ(out->next(done), nullptr);  // the writer waits
  EXPECT_FALSE(done);
  const Frame first = frame(100, 1), second = frame(300, 2);
  out->push(first);
  out->push(second);
  strand.run();
  EXPECT_EQ(strand.wakes, 1);
  EXPECT_EQ(waiting->total(), frame_memory(first) + frame_memory(second));

  const Frame writing = out->next(done);
  EXPECT_EQ(writing, first);
  EXPECT_EQ(waiting->total(), frame_memory(first) + frame_memory(second));  // being written
  out->written(writing);
  EXPECT_EQ(waiting->total(), frame_memory(second));

  out->close(true);
  EXPECT_EQ(out->next(done), second);
  out->written(second);
  EXPECT_EQ(out->next(done), nullptr);
  EXPECT_TRUE(done);
  out->push(frame(10));  // after the close: dropped
  EXPECT_TRUE(out->empty());
  EXPECT_EQ(waiting->total(), 0u);
  EXPECT_TRUE(strand.behind.empty());
}

// A client too far behind, by frames or by bytes, is dropped: what waited is let go at once, the
// connection is told on its strand with how much waited, and it takes nothing more. The budget
// sheds the queue furthest behind, not the one whose frame passed it.
TEST(RelayOutbox, AClientTooFarBehindIsDropped) {
  const struct {
    const char* what;
    std::size_t frames, bytes;
  } caps[] = {
      {"frames", kOutboxFrames + 1, 8},
      {"bytes", 17, kOutboxBytes / 16},
  };
  for (const auto& c : caps) {
    SCOPED_TRACE(c.what);
    auto waiting = std::make_shared<MemoryShares>(MemoryShares::Limits{});
    Strand strand;
    auto out = Outbox::make(waiting, {"a", "a"}, strand.hooks());
    for (std::size_t i = 0; i < c.frames; ++i) out->push(frame(c.bytes));
    EXPECT_TRUE(out->empty());
    EXPECT_EQ(waiting->total(), 0u);
    EXPECT_TRUE(strand.behind.empty());  // said on the strand only
    strand.run();
    ASSERT_EQ(strand.behind.size(), 1u);
    EXPECT_EQ(strand.behind[0].first, "too many frames waiting");
    EXPECT_EQ(strand.behind[0].second, (c.frames - 1) * c.bytes);
    out->push(frame(c.bytes));
    EXPECT_TRUE(out->empty());
  }

  auto waiting = std::make_shared<MemoryShares>(MemoryShares::Limits{.total = 3500});
  Strand behind, reading;
  auto slow = Outbox::make(waiting, {"a", "a"}, behind.hooks());
  auto quick = Outbox::make(waiting, {"b", "b"}, reading.hooks());
  for (int i = 0; i < 3; ++i) slow->push(frame(900));
  EXPECT_TRUE(behind.behind.empty());
  quick->push(frame(900));  // past the budget
  behind.run();
  reading.run();
  ASSERT_EQ(behind.behind.size(), 1u);
  EXPECT_EQ(behind.behind[0].first, "furthest behind when waiting frames met their budget");
  EXPECT_TRUE(reading.behind.empty());
  EXPECT_FALSE(quick->empty());
  EXPECT_EQ(waiting->total(), frame_memory(frame(900)));
}

// Closed without keeping what waits, the queue lets it go and the budget no longer counts it,
// even the frame being written.
TEST(RelayOutbox, ClosingWithoutKeepingLetsEverythingGo) {
  auto waiting =
      std::make_shared<MemoryShares>(MemoryShares::Limits{.total = 1 << 20, .per_address = 1 << 20});
  Strand strand;
  auto out = Outbox::make(waiting, {"a", "a"}, strand.hooks());
  out->push(frame(100));
  out->push(frame(100));
  bool done = false;
  const Frame writing = out->next(done);
  out->close(false);
  EXPECT_EQ(waiting->total(), 0u);
  out->written(writing);
  EXPECT_EQ(waiting->total(), 0u);
  strand.run();
  EXPECT_EQ(out->next(done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_TRUE(strand.behind.empty());
}

}  // namespace
}  // namespace qv::relay
