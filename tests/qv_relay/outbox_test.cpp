// A client's waiting frames on one end of a socket pair, whose other end the test reads as the
// client would: what goes straight to the socket, what waits and is counted against the waiting
// budget, when the writer is woken, how Beast's own frames take their turn, and whom the caps and
// the budget drop. The strand is a list of what was posted to it, run when the test says.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "qv_relay/outbox.h"
#include "server_frames.h"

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

// A connection: the relay's end with a small send buffer, so that a frame of a few dozen
// kilobytes does not go at once while the client does not read, and the client's end.
struct Wire {
  int relay = -1, client = -1;
  Wire() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    relay = fds[0];
    client = fds[1];
    const int small = 4096;
    ::setsockopt(relay, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::fcntl(client, F_SETFL, O_NONBLOCK);
  }
  ~Wire() {
    ::close(relay);
    ::close(client);
  }
  // What the client can read now.
  std::string read() {
    std::string got;
    char buf[65536];
    for (ssize_t n; (n = ::recv(client, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
};

// The whole frames in `bytes`, which must hold nothing else.
std::vector<test::ServerFrame> frames_of(std::string bytes) {
  std::vector<test::ServerFrame> frames;
  while (auto f = test::take_server_frame(bytes)) frames.push_back(std::move(*f));
  EXPECT_EQ(bytes.size(), 0u) << "a frame cut short";
  return frames;
}

Frame frame(std::size_t bytes, std::uint8_t fill = 0) {
  return std::make_shared<const codec::Bytes>(bytes, fill);
}
std::string bytes_of(const Frame& f) { return std::string(f->begin(), f->end()); }

// Lets the client read until the writer has written everything; what the client read.
std::string drain(Outbox& out, Wire& wire) {
  std::string got;
  for (int i = 0; i < 100000 && out.write() == Outbox::Progress::Blocked; ++i) got += wire.read();
  return got + wire.read();
}

struct OutboxFixture {
  std::shared_ptr<MemoryShares> waiting = std::make_shared<MemoryShares>(
      MemoryShares::Limits{.total = 64 << 20, .per_address = 64 << 20});
  std::shared_ptr<Deliveries> deliveries = std::make_shared<Deliveries>();
  Strand strand;
  Wire wire;
  std::shared_ptr<Outbox> out = Outbox::make(waiting, {"a", "a"}, strand.hooks(), deliveries);
  OutboxFixture() { out->attach(wire.relay); }

  // What the rooms gave is written as the relay's lock is let go.
  std::size_t deliver_due() {
    std::vector<std::shared_ptr<Outbox>> due;
    deliveries->take(due);
    const std::size_t n = due.size();
    deliver(due);
    return n;
  }
  // The socket takes part of a frame and no more, as when the client stops reading.
  Frame stuck() {
    Frame large = frame(256 * 1024, 7);
    out->push(large);
    deliver_due();
    EXPECT_FALSE(out->empty());
    return large;
  }
};

// Frames go straight to the socket, whole and in order, each as one binary message, and the
// writer is never woken; one the socket does not take whole waits, counted, and so does every
// frame after it, until the writer has written them as the client reads.
TEST(RelayOutbox, FramesGoStraightToTheSocketAndCountOnlyWhileTheyWait) {
  OutboxFixture f;
  EXPECT_EQ(f.out->write(), Outbox::Progress::Idle);
  const Frame small = frame(100, 1), middling = frame(300, 2);
  f.out->push(small);
  f.out->push(middling);
  EXPECT_EQ(f.waiting->total(), 0u);
  EXPECT_EQ(f.deliver_due(), 1u);  // once for however many frames
  auto got = frames_of(f.wire.read());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, 0x82);
  EXPECT_EQ(got[0].payload, bytes_of(small));
  EXPECT_EQ(got[1].payload, bytes_of(middling));
  EXPECT_EQ(f.waiting->total(), 0u);
  EXPECT_TRUE(f.strand.posted.empty());

  const Frame large = f.stuck();
  EXPECT_EQ(f.waiting->total(), frame_memory(large));
  f.strand.run();
  EXPECT_EQ(f.strand.wakes, 1);
  const Frame after = frame(70'000, 3);  // a header of 4 bytes, after one of 10
  f.out->push(after);
  EXPECT_EQ(f.deliver_due(), 0u);  // the writer's now
  EXPECT_EQ(f.waiting->total(), frame_memory(large) + frame_memory(after));
  got = frames_of(drain(*f.out, f.wire));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].payload, bytes_of(large));
  EXPECT_EQ(got[1].payload, bytes_of(after));
  EXPECT_EQ(f.waiting->total(), 0u);
  EXPECT_EQ(f.out->write(), Outbox::Progress::Idle);
  f.out->push(small);  // the socket takes frames as they come again
  f.deliver_due();
  EXPECT_EQ(frames_of(f.wire.read()).size(), 1u);
}

// A pong or close reply of Beast's goes at once when nothing waits, and otherwise after the frame
// partly written and those queued before it, never inside one.
TEST(RelayOutbox, BeastsOwnFramesTakeTheirTurn) {
  OutboxFixture f;
  const std::string pong("\x8A\x02hi", 4);
  f.out->push_control(pong);
  auto got = frames_of(f.wire.read());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, 0x8A);
  EXPECT_EQ(got[0].payload, "hi");

  const Frame large = f.stuck();
  const Frame before = frame(10, 1), after = frame(20, 2);
  f.out->push(before);
  f.out->push_control(pong);
  f.out->push(after);
  got = frames_of(drain(*f.out, f.wire));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].payload, bytes_of(large));
  EXPECT_EQ(got[1].payload, bytes_of(before));
  EXPECT_EQ(got[2].first, 0x8A);
  EXPECT_EQ(got[3].payload, bytes_of(after));
}

// A client too far behind, by frames or by bytes, is dropped: what waited is let go at once, the
// connection is told on its strand with how much waited, and it takes nothing more. The budget
// sheds the queue furthest behind, not the one whose frame passed it.
TEST(RelayOutbox, AClientTooFarBehindIsDropped) {
  constexpr std::size_t kStuck = 256 * 1024;  // what OutboxFixture::stuck leaves partly written
  const struct {
    const char* what;
    std::size_t fill, bytes;  // frames that fit behind the one stuck, and their size
  } caps[] = {
      {"frames", kOutboxFrames - 1, 8},
      {"bytes", 15, (kOutboxBytes - kStuck) / 15},
  };
  for (const auto& c : caps) {
    SCOPED_TRACE(c.what);
    OutboxFixture f;
    const Frame stuck = f.stuck();
    f.strand.run();
    for (std::size_t i = 0; i < c.fill; ++i) f.out->push(frame(c.bytes));
    EXPECT_TRUE(f.strand.behind.empty());
    f.out->push(frame(c.bytes));
    // What waited is let go at once, its ring with it, but for the rest of the frame partly
    // written, which is still the relay's to hold until it is out.
    EXPECT_EQ(f.waiting->total(), frame_memory(stuck));
    EXPECT_TRUE(f.strand.behind.empty());  // said on the strand only
    f.strand.run();
    ASSERT_EQ(f.strand.behind.size(), 1u);
    EXPECT_EQ(f.strand.behind[0].first, "too many frames waiting");
    EXPECT_EQ(f.strand.behind[0].second, kStuck + c.fill * c.bytes);
    f.out->push(frame(c.bytes));
    // The rest of the frame partly written goes, and nothing after it.
    const auto got = frames_of(drain(*f.out, f.wire));
    EXPECT_EQ(got.size(), 1u);
  }

  // Room for both frames partly written and five small ones.
  const Frame small = frame(900);
  auto waiting = std::make_shared<MemoryShares>(MemoryShares::Limits{
      .total = frame_memory(frame(kStuck)) + frame_memory(frame(64 * 1024)) +
               5 * frame_memory(small)});
  auto deliveries = std::make_shared<Deliveries>();
  Strand behind, reading;
  Wire slow_wire, quick_wire;
  auto slow = Outbox::make(waiting, {"a", "a"}, behind.hooks(), deliveries);
  auto quick = Outbox::make(waiting, {"b", "b"}, reading.hooks(), deliveries);
  slow->attach(slow_wire.relay);
  quick->attach(quick_wire.relay);
  std::vector<std::shared_ptr<Outbox>> due;
  slow->push(frame(kStuck));
  quick->push(frame(64 * 1024));
  deliveries->take(due);
  deliver(due);
  for (int i = 0; i < 3; ++i) slow->push(small);
  quick->push(small);
  quick->push(small);
  EXPECT_TRUE(behind.behind.empty());
  quick->push(small);  // past the budget
  behind.run();
  reading.run();
  ASSERT_EQ(behind.behind.size(), 1u);
  EXPECT_EQ(behind.behind[0].first, "furthest behind when waiting frames met their budget");
  EXPECT_TRUE(reading.behind.empty());
  EXPECT_FALSE(quick->empty());
}

// Ended, the queue lets what waits go first when it is kept, and otherwise only the rest of a
// frame partly written; the goodbye follows, counted while it waits, and the writer finishes once
// it is out. Detached, nothing more is written and nothing is counted.
TEST(RelayOutbox, EndingAndDetachingEndTheQueue) {
  const std::string goodbye("\x88\x02\x03\xF0", 4);
  {
    SCOPED_TRACE("kept");
    OutboxFixture f;
    f.out->push(frame(10, 1));
    f.out->push(frame(20, 2));
    EXPECT_TRUE(f.out->end(true, goodbye));  // written at once
    const auto got = frames_of(f.wire.read());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].first, 0x88);
    EXPECT_EQ(f.out->write(), Outbox::Progress::Finished);
  }
  {
    // The rooms' Error queued behind a frame the client has not taken, and the close after it.
    SCOPED_TRACE("kept behind a frame stuck");
    OutboxFixture f;
    const Frame large = f.stuck();
    const Frame error = frame(10, 5);
    f.out->push(error);
    f.deliver_due();
    EXPECT_FALSE(f.out->end(true, goodbye));
    const auto got = frames_of(drain(*f.out, f.wire));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].payload, bytes_of(large));
    EXPECT_EQ(got[1].payload, bytes_of(error));
    EXPECT_EQ(got[2].first, 0x88);
    EXPECT_EQ(f.waiting->total(), 0u);
  }
  {
    SCOPED_TRACE("not kept");
    OutboxFixture f;
    const Frame large = f.stuck();
    f.out->push(frame(10));
    EXPECT_FALSE(f.out->end(false, goodbye));
    EXPECT_EQ(f.waiting->total(), frame_memory(large) + goodbye.size() + kFrameOverhead);
    f.out->push(frame(10));  // after the end: dropped
    f.out->push_control("\x8A\x00");
    EXPECT_FALSE(f.out->end(true, goodbye));  // a second end changes nothing
    const auto got = frames_of(drain(*f.out, f.wire));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload, bytes_of(large));
    EXPECT_EQ(got[1].first, 0x88);
    EXPECT_EQ(f.waiting->total(), 0u);
    EXPECT_EQ(f.out->write(), Outbox::Progress::Finished);
  }
  {
    SCOPED_TRACE("detached");
    OutboxFixture f;
    f.stuck();
    f.wire.read();
    f.out->detach();
    EXPECT_EQ(f.waiting->total(), 0u);
    f.out->push(frame(10));
    f.out->push_control("\x8A\x00");
    f.deliver_due();
    EXPECT_EQ(f.out->write(), Outbox::Progress::Broken);
    EXPECT_EQ(f.wire.read(), "");
  }
}

// What waits for a client that does not read is counted whoever gave it, Beast's frames and the
// ring's places as surely as the rooms' frames; and a ping answered while a pong waits unsent
// takes its place, so that such a client holds one pong however often it pings.
TEST(RelayOutbox, AClientThatDoesNotReadHoldsOnePong) {
  OutboxFixture f;
  const auto pong = [](char n) { return std::string("\x8A\x01", 2) + n; };
  f.out->push_control(pong('a'));  // taken at once: nothing waits, nothing is counted
  EXPECT_EQ(f.waiting->total(), 0u);

  const Frame large = f.stuck();
  const std::size_t counted = f.waiting->total();
  EXPECT_EQ(counted, frame_memory(large));
  const Frame room = frame(10, 4);
  f.out->push_control(pong('b'));
  const std::size_t with_pong = f.waiting->total();
  EXPECT_GT(with_pong, counted);  // Beast's frame counts as the rooms' do
  f.out->push(room);
  for (char n = 'c'; n <= 'z'; ++n) f.out->push_control(pong(n));
  EXPECT_EQ(f.waiting->total(), with_pong + frame_memory(room));
  f.out->push_control(std::string("\x88\x00", 2));  // a close reply is a frame of its own
  EXPECT_GT(f.waiting->total(), with_pong + frame_memory(room));

  const auto got = frames_of(f.wire.read() + drain(*f.out, f.wire));
  std::vector<std::uint8_t> kinds;
  for (const auto& g : got) kinds.push_back(g.first);
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{0x8A, 0x82, 0x8A, 0x82, 0x88}));
  EXPECT_EQ(got[2].payload, "z");  // the latest ping's answer, where the first waited
  EXPECT_EQ(f.waiting->total(), 0u);

  // A backlog's ring, which grows by doubling, counts its places beyond those kept while it is
  // kept, and goes with it: 9 frames take 16 places, 101 take 128.
  f.stuck();
  const auto ring_counted = [&](std::size_t behind) {
    return f.waiting->total() - frame_memory(frame(256 * 1024)) - behind * frame_memory(frame(1));
  };
  for (int i = 0; i < 8; ++i) f.out->push(frame(1));
  const std::size_t place = ring_counted(8) / (16 - kRingKept);
  EXPECT_GE(place, sizeof(Frame));
  EXPECT_EQ(ring_counted(8), (16 - kRingKept) * place);
  for (int i = 8; i < 100; ++i) f.out->push(frame(1));
  EXPECT_EQ(ring_counted(100), (128 - kRingKept) * place);
  drain(*f.out, f.wire);
  EXPECT_EQ(f.waiting->total(), 0u);
}

// A pong the socket has taken part of goes out whole, and the answer to a later ping goes after
// it: only a pong that has not begun to go out is replaced. The socket cuts where its buffer
// fills, so the frame before the pong grows until a write ends inside the pong.
TEST(RelayOutbox, APongPartlySentGoesWholeAndTheNextAfterIt) {
  const auto pong = [](char n) { return std::string("\x8A\x7D", 2) + std::string(125, n); };
  bool cut = false;
  for (std::size_t before = 16 * 1024; !cut && before < 48 * 1024; before += 64) {
    OutboxFixture f;
    f.out->push(frame(before, 1));
    f.deliver_due();
    f.out->push_control(pong('a'));
    const std::size_t pong_at = before + 4;  // after the frame and its header
    std::string got = f.wire.read();
    while (got.size() <= pong_at && f.out->write() == Outbox::Progress::Blocked) {
      got += f.wire.read();
    }
    cut = got.size() > pong_at && got.size() < pong_at + pong('a').size();
    if (!cut) continue;
    f.out->push_control(pong('b'));
    const auto frames = frames_of(got + drain(*f.out, f.wire));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].payload, std::string(125, 'a'));
    EXPECT_EQ(frames[2].first, 0x8A);
    EXPECT_EQ(frames[2].payload, std::string(125, 'b'));
  }
  EXPECT_TRUE(cut) << "no write ended inside the pong";
}

// A client thousands of small frames behind, as one that stopped reading while its match ran, is
// caught up once it reads: every frame comes whole and in order, though its queue holds many
// times the pieces one system call takes (IOV_MAX, 1,024), and its connection stays.
TEST(RelayOutbox, AClientThousandsOfSmallFramesBehindIsCaughtUp) {
  OutboxFixture f;
  const Frame large = f.stuck();
  f.strand.run();
  constexpr std::size_t kBehind = 3000;
  for (std::size_t i = 0; i < kBehind; ++i) {
    f.out->push(std::make_shared<const codec::Bytes>(
        codec::Bytes{static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}));
  }
  const auto got = frames_of(drain(*f.out, f.wire));
  EXPECT_EQ(f.out->write(), Outbox::Progress::Idle);
  ASSERT_EQ(got.size(), kBehind + 1);
  EXPECT_EQ(got[0].payload, bytes_of(large));
  for (std::size_t i = 0; i < kBehind; ++i) {
    ASSERT_EQ(got[1 + i].payload, std::string({static_cast<char>(i >> 8), static_cast<char>(i)}))
        << "frame " << i;
  }
  EXPECT_TRUE(f.strand.behind.empty());
  EXPECT_EQ(f.waiting->total(), 0u);
}

}  // namespace
}  // namespace qv::relay
