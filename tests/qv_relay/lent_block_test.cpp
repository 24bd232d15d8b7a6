// A room's lent block: it comes back from holders on other threads with their reading of it
// ordered before the room writes it again, as ThreadSanitizer sees it too, and it outlives a room
// that ends while it is lent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

#include "heap.h"
#include "qv_relay/lent_block.h"

namespace qv::relay {
namespace {

constexpr std::size_t kKept = 4096;

// The holders tell the room nothing but a relaxed count, which orders nothing: all that orders
// their reading before the room's next writing is the way the block comes back. Under the
// sanitizer, a hand-back it cannot see is reported here on every run.
TEST(RelayLentBlock, HoldersOnOtherThreadsGiveItBackWithWhatTheyRead) {
  LentBlock block;
  codec::Bytes& bytes = block.next(kKept);
  bytes.assign(1000, 7);
  auto frame = block.lend();
  std::atomic<int> done{0};
  std::vector<std::uint64_t> sums(2);
  std::vector<std::thread> holders;
  for (std::uint64_t& sum : sums) {
    holders.emplace_back([held = frame, &sum, &done]() mutable {
      sum = std::accumulate(held->begin(), held->end(), std::uint64_t{0});
      held.reset();
      done.fetch_add(1, std::memory_order_relaxed);
    });
  }
  frame.reset();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (done.load(std::memory_order_relaxed) < 2 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::yield();
  }
  ASSERT_EQ(done.load(std::memory_order_relaxed), 2);
  codec::Bytes& again = block.next(kKept);
  EXPECT_EQ(&again, &bytes);
  again.assign(1000, 9);  // the holders joined only after this
  for (std::thread& t : holders) t.join();
  EXPECT_EQ(sums, (std::vector<std::uint64_t>{7000, 7000}));
}

// A room that ends while members still hold its blocks, the one it lent last and one it went on
// from, leaves them to those members, who free them with the last hold (the sanitizer build sees
// a leak or a use after free otherwise).
TEST(RelayLentBlock, ItOutlivesARoomThatEndsWhileItIsLent) {
  std::shared_ptr<const codec::Bytes> earlier, last;
  {
    LentBlock block;
    block.next(kKept).assign(3, 5);
    earlier = block.lend();
    block.next(kKept).assign(2, 6);  // the first is still held: a fresh one
    last = block.lend();
  }
  EXPECT_EQ(*earlier, (codec::Bytes{5, 5, 5}));
  EXPECT_EQ(*last, (codec::Bytes{6, 6}));
}

// A block is freed once nobody holds it: as the room lets it go when it was never lent or its
// frame has come back, and with the last holder when one still holds it then.
TEST(RelayLentBlock, ItIsFreedWithItsLastHold) {
  if (test::kSanitized) GTEST_SKIP() << "a sanitizer's allocator counts nothing here";
  constexpr std::size_t kLarge = 8 << 20;
  const struct {
    const char* what;
    bool lent, given_back;
  } cases[] = {
      {"never lent", false, false},
      {"lent, and given back before the room ends", true, true},
      {"lent, and still held when the room ends", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = test::heap_in_use();
    std::shared_ptr<const codec::Bytes> held;
    {
      LentBlock block;
      block.next(kKept).assign(kLarge, 1);
      if (c.lent) held = block.lend();
      if (c.given_back) held.reset();
    }
    EXPECT_EQ(test::heap_in_use() > before + kLarge / 2, held != nullptr);
    held.reset();
    EXPECT_LT(test::heap_in_use(), before + kLarge / 2);
  }
}

}  // namespace
}  // namespace qv::relay
