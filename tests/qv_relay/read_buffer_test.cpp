// What the relay holds of what clients send, without a socket: how a message's buffer grows and is
// counted as its bytes come, when it is let go, and when a message is too large.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "qv_net/messages.h"
#include "qv_relay/limits.h"
#include "qv_relay/read_buffer.h"

namespace qv::relay {
namespace {

constexpr std::size_t kKiB = 1024;

// As Beast fills it: room asked for, bytes written into it.
void arrive(ReadBuffer& in, std::size_t bytes) {
  auto room = in.buffer().prepare(bytes);
  std::memset(room.data(), 0xFF, bytes);
  in.buffer().commit(bytes);
  in.recount();
}

// A message coming in pieces grows its block to powers of two, counted at each step; once it has
// been handled, a block past what is kept between messages is let go, and one within it is kept.
TEST(RelayReadBuffer, GrowsInPowersOfTwoAndIsLetGoAfterItsMessage) {
  MemoryShares shares({.fair_share = kReadBufferKept});
  ReadBuffer in(shares, {"a", "a"}, 1 << 20, {});
  in.next_message();
  EXPECT_LE(shares.total(), kReadBufferKept);

  arrive(in, 1500);
  in.make_room(kReadPiece);
  EXPECT_EQ(in.buffer().capacity(), 128 * kKiB);  // bit_ceil(1,500 + 64 KiB)
  EXPECT_EQ(shares.total(), 128 * kKiB);
  arrive(in, 64 * kKiB);
  in.make_room(40 * kKiB);  // the last frame's rest
  EXPECT_EQ(in.buffer().capacity(), 128 * kKiB);
  arrive(in, 40 * kKiB);
  in.make_room(kReadPiece);
  EXPECT_EQ(in.buffer().capacity(), 256 * kKiB);
  EXPECT_EQ(shares.total(), 256 * kKiB);

  in.next_message();
  EXPECT_EQ(shares.total(), in.buffer().capacity());
  EXPECT_LE(shares.total(), kReadBufferKept);
  arrive(in, 1000);
  in.next_message();
  EXPECT_EQ(in.buffer().capacity(), shares.total());
}

// The largest message the game sends in one frame, two Moves of the most units an order names,
// never grows its buffer past the fair share, however its frames and pieces come: in one write,
// or as a client's frames of 4 KiB each, between which the relay asks for 1,536 bytes of room.
// So it is never counted against the budget.
TEST(RelayReadBuffer, TheLargestMessageTheGameSendsStaysWithinTheFairShare) {
  const Command move{std::vector<EntityId>(codec::kMaxUnits, EntityId{1, 1}), cmd::Move{}, 0};
  const auto message = codec::encode_client_msg(client_msg::Commands{{move, move}});
  ASSERT_TRUE(message);
  const std::size_t size = message->size();
  EXPECT_LE(size, kFairShare);
  for (const std::size_t frame : {size, std::size_t{4096}}) {
    SCOPED_TRACE(frame);
    MemoryShares shares({.total = 0, .fair_share = kFairShare});
    int shed = 0;
    ReadBuffer in(shares, {"a", "a"}, 1 << 20, [&] { ++shed; });
    in.next_message();
    for (std::size_t held = 0; held < size;) {
      const std::size_t frame_left = frame - held % frame, message_left = size - held;
      // A frame's header has not been read yet: Beast asks for its usual first read.
      const std::size_t coming = held % frame == 0 ? std::size_t{1536} : frame_left;
      if (held > 0) in.make_room(coming);
      const std::size_t piece = std::min({coming, frame_left, message_left});
      arrive(in, piece);
      held += piece;
      EXPECT_LE(in.buffer().capacity(), kFairShare) << held;
    }
    EXPECT_EQ(shares.contested(), 0u);
    EXPECT_EQ(shed, 0);
  }
}

// Too large is what has come, with what the frame being read has still to bring, past the limit;
// what a frame announces can be anything a header holds.
TEST(RelayReadBuffer, AMessageIsTooLargeByWhatHasComeAndWhatItsFrameAnnounces) {
  const struct {
    std::size_t held, still_coming;
    bool too_large;
  } cases[] = {
      {0, 64 * kKiB, false},         {1000, 64 * kKiB - 1000, false},
      {1000, 64 * kKiB - 999, true}, {64 * kKiB, 0, false},
      {64 * kKiB + 1, 0, true},      {10, SIZE_MAX, true},
  };
  MemoryShares shares({});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " held, " << c.still_coming << " coming");
    ReadBuffer in(shares, {"a", "a"}, 64 * kKiB, {});
    if (c.held) arrive(in, c.held);
    EXPECT_EQ(in.too_large(64 * kKiB, c.still_coming), c.too_large);
  }
}

// Read buffers and request heads count against the incoming budget while they live; past it, a
// message's buffer is shed, a head never is.
TEST(RelayReadBuffer, BuffersCountWhileTheyLive) {
  MemoryShares shares({.total = 256 * kKiB, .fair_share = kReadBufferKept});
  int shed = 0;
  {
    HeadBuffer head(shares, {"a", "a"});
    EXPECT_EQ(shares.total(), kPeekBytes);
    ReadBuffer in(shares, {"b", "b"}, 1 << 20, [&] { ++shed; });
    arrive(in, 200 * kKiB);
    EXPECT_EQ(shed, 0);
    in.make_room(kReadPiece);  // 512 KiB, past the budget
    EXPECT_EQ(shed, 1);
  }
  EXPECT_EQ(shares.total(), 0u);
}

}  // namespace
}  // namespace qv::relay
