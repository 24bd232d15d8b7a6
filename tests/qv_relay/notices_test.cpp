// The relay's log against sinks that do not take its lines as they come: where the count of the
// lines lost goes, a descriptor whose reader has gone and comes back, and a sink that never
// returns at the log's end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/scratch_dir.h"
#include "qv_relay/notices.h"
#include "relay_fixture.h"
#include "stalling_sink.h"

namespace qv::relay {
namespace {

std::string lost_count(std::size_t count) {
  return "relay: " + std::to_string(count) +
         " lines of the log were lost while standard error was not taking them";
}

// Lines lost for want of room are counted where they would have been: after every line that
// waited before them, and before the first noted after them, also while the sink is still
// working through those that waited when that one comes.
TEST(RelayNotices, TheLostCountGoesWhereTheLinesWereLost) {
  test::StallingSink stall;
  NoticeLog log({}, stall.sink());
  std::vector<std::string> want;
  const auto say = [&](const std::string& line, bool kept) {
    log.say(line);
    if (kept) want.push_back(line);
  };
  say("0", true);
  ASSERT_TRUE(stall.holding());
  for (std::size_t i = 1; i <= NoticeLog::kMostWaiting; ++i) say(std::to_string(i), true);
  for (const char* line : {"lost a", "lost b", "lost c"}) say(line, false);
  // The sink takes two, and is held in the third: the queue has room for two again, and still
  // holds the rest of those that waited.
  stall.let_through(2);
  ASSERT_TRUE(stall.holding(3));
  want.push_back(lost_count(3));
  say("after", true);
  say("after that", true);
  stall.let_go();
  log.wait_written();
  EXPECT_EQ(stall.lines(), want);
}

// A descriptor whose reader has gone refuses the line, which is lost, not the process: the write
// raises no signal that ends it. Once a reader is back, the count comes before the next line,
// and the lines after go out as before.
TEST(RelayNotices, AReaderThatHasGoneCostsLinesUntilItComesBack) {
  test::ScratchDir dir;
  const std::string fifo = (dir / "log").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writing end stays open throughout, so that a reader opening the FIFO again reads the
  // same pipe.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_GE(writer, 0);
  const auto read_all = [&] {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) {
      text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
  };
  {
    NoticeLog log({}, {}, writer);
    log.say("before");
    log.wait_written();
    EXPECT_EQ(read_all(), "before\n");
    ::close(reader);
    log.say("gone 1");
    log.say("gone 2");
    log.wait_written();
    reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    log.say("back");
    log.say("back again");
    log.wait_written();
    EXPECT_EQ(read_all(), lost_count(2) + "\nback\nback again\n");
  }
  ::close(reader);
  ::close(writer);
}

// A sink that never returns holds up the log's end a moment at the most; the writer left in it
// keeps what it needs of the log alive itself, and once the sink returns it writes what waited
// and ends.
TEST(RelayNotices, ASinkThatNeverReturnsHoldsUpTheEndAMomentAtMost) {
  test::StallingSink stall;
  auto log = std::make_unique<NoticeLog>(NoticeLog::Clock::duration{}, stall.sink());
  log->say("held");
  log->say("waiting");
  ASSERT_TRUE(stall.holding());
  auto ended = std::async(std::launch::async, [&] { log.reset(); });
  const bool in_time = ended.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(in_time) << "the log's end waited for its sink";
  stall.let_go();
  ended.wait();
  EXPECT_TRUE(test::wait_for([&] { return stall.released(); })) << "the writer never ended";
  EXPECT_EQ(stall.lines(), (std::vector<std::string>{"held", "waiting"}));
}

}  // namespace
}  // namespace qv::relay
