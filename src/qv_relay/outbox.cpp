// A client's waiting frames: queueing, writing, capping, counting and dropping them.
#include "qv_relay/outbox.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace qv::relay {

namespace {

// What one system call is asked to write at the most: the frames of a client that has fallen
// behind by more go in several, each far below the system's limit on pieces. It bounds no memory:
// Linux takes of a write what the socket's send buffer has room for and says how much, cutting
// into a frame where it must (on loopback, one 16 MiB write into an empty socket took 2.8 MB on
// one machine and 3.9 MB on another, the buffer growing as it fills up to net.ipv4.tcp_wmem's
// largest, 4 MiB there; 16 KiB writes were taken in part once it was full). So what a client that
// does not read holds of the host's memory beyond the budget, which counts only what waits here,
// is its send buffer, whatever is asked at once.
constexpr std::size_t kFramesAtOnce = 32;
constexpr std::size_t kBytesAtOnce = 16 * 1024;

// The header of a server's binary message in one frame, unmasked (RFC 6455 section 5.2).
std::uint8_t websocket_header(std::size_t payload, std::array<std::uint8_t, 10>& head) {
  head[0] = 0x82;  // the final frame of a binary message
  if (payload < 126) {
    head[1] = static_cast<std::uint8_t>(payload);
    return 2;
  }
  if (payload <= 0xFFFF) {
    head[1] = 126;
    head[2] = static_cast<std::uint8_t>(payload >> 8);
    head[3] = static_cast<std::uint8_t>(payload);
    return 4;
  }
  head[1] = 127;
  for (int i = 0; i < 8; ++i) head[2 + i] = static_cast<std::uint8_t>(payload >> (56 - 8 * i));
  return 10;
}

}  // namespace

std::size_t frame_memory(const Frame& frame) { return frame->capacity() + kFrameOverhead; }

void Deliveries::add(std::shared_ptr<Outbox> out) {
  std::lock_guard lock(mutex_);
  due_.push_back(std::move(out));
}

void Deliveries::take(std::vector<std::shared_ptr<Outbox>>& due) {
  due.clear();
  std::lock_guard lock(mutex_);
  // Moved one by one rather than swapped, so that both lists keep their blocks.
  due.insert(due.end(), std::make_move_iterator(due_.begin()), std::make_move_iterator(due_.end()));
  due_.clear();
}

void deliver(std::vector<std::shared_ptr<Outbox>>& due) {
  for (const auto& out : due) out->send_now();
  due.clear();
}

void deliver_together(std::vector<std::shared_ptr<Outbox>>& due, int threads,
                      const std::function<void(std::function<void()>)>& post) {
  if (threads < 2 || due.size() < kWorthSharing) return deliver(due);
  const auto shares = static_cast<std::size_t>(threads);
  const std::size_t share = (due.size() + shares - 1) / shares;
  for (std::size_t from = share; from < due.size(); from += share) {
    const auto begin = due.begin() + static_cast<std::ptrdiff_t>(from);
    const auto end = due.begin() + static_cast<std::ptrdiff_t>(std::min(from + share, due.size()));
    post([part = std::vector<std::shared_ptr<Outbox>>(std::make_move_iterator(begin),
                                                      std::make_move_iterator(end))]() mutable {
      deliver(part);
    });
  }
  due.resize(share);
  deliver(due);
}

std::shared_ptr<Outbox> Outbox::make(const std::shared_ptr<MemoryShares>& waiting,
                                     const Origin& origin, OutboxHooks hooks,
                                     const std::shared_ptr<Deliveries>& deliveries) {
  auto out = std::shared_ptr<Outbox>(new Outbox(waiting, std::move(hooks), deliveries));
  out->id_ = waiting->join(origin, [weak = std::weak_ptr<Outbox>(out)] {
    if (auto o = weak.lock()) o->drop("furthest behind when waiting frames met their budget");
  });
  return out;
}

Outbox::Outbox(const std::shared_ptr<MemoryShares>& waiting, OutboxHooks hooks,
               const std::shared_ptr<Deliveries>& deliveries)
    : waiting_(waiting), hooks_(std::move(hooks)), deliveries_(deliveries) {}

Outbox::~Outbox() {
  if (auto w = waiting_.lock()) w->leave(id_);
}

// Adds what a budget sheds to `shed`.
void append(std::vector<MemoryShares::Shed>& shed, std::vector<MemoryShares::Shed> more) {
  shed.insert(shed.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

bool Outbox::queue(Frame frame, bool websocket_header_first, std::vector<MemoryShares::Shed>& shed,
                   bool capped) {
  if (capped && (count_ >= kOutboxFrames || bytes_ + frame->size() > kOutboxBytes)) return false;
  if (count_ == ring_.size()) {
    // Full: grown, its frames moved to the front in order.
    std::vector<Waiting> grown(std::max<std::size_t>(4, 2 * ring_.size()));
    for (std::size_t i = 0; i < count_; ++i) grown[i] = std::move(at(i));
    ring_ = std::move(grown);
    head_ = 0;
    count_ring(shed);
  }
  Waiting& w = ring_[(head_ + count_) % ring_.size()];
  w = Waiting{};
  if (websocket_header_first) w.head_size = websocket_header(frame->size(), w.head);
  bytes_ += frame->size();
  w.frame = std::move(frame);
  ++count_;
  return true;
}

void Outbox::push(Frame frame) {
  const auto waiting = waiting_.lock();
  if (!waiting) return;
  std::vector<MemoryShares::Shed> shed;
  bool full = false, due = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    full = !queue(std::move(frame), true, shed);
    if (!full && writer_owns_) {
      count_waiting(shed);  // the client is behind: it waits behind the others
    } else if (!full && !due_) {
      due = due_ = true;
    }
  }
  if (full) drop("too many frames waiting");
  if (const auto deliveries = due ? deliveries_.lock() : nullptr) {
    deliveries->add(shared_from_this());
  }
  run_sheds(shed);  // no lock of ours held: a victim may be this very queue
}

void Outbox::match_started() {
  if (hooks_.match_started) hooks_.match_started();
}

bool Outbox::replace_pong(std::string_view frame, std::vector<MemoryShares::Shed>& shed) {
  if (!pong_) return false;
  Waiting& w = at(static_cast<std::size_t>(*pong_ - gone_));
  if (w.sent > 0) {  // on its way: the next pong goes after it
    pong_.reset();
    return false;
  }
  auto next = std::make_shared<const codec::Bytes>(frame.begin(), frame.end());
  if (const auto waiting = w.counted ? waiting_.lock() : nullptr) {
    waiting->remove(id_, frame_memory(w.frame));
    append(shed, waiting->add(id_, frame_memory(next)));
  }
  bytes_ = bytes_ - w.frame->size() + next->size();
  w.frame = std::move(next);
  return true;
}

void Outbox::push_control(std::string_view frame) {
  constexpr std::uint8_t kPong = 0x8A;  // a final frame, opcode 10
  std::vector<MemoryShares::Shed> shed;
  bool full = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;  // what ends the connection says it all
    const bool pong = !frame.empty() && static_cast<std::uint8_t>(frame[0]) == kPong;
    if (!pong || !replace_pong(frame, shed)) {
      full = !queue(std::make_shared<const codec::Bytes>(frame.begin(), frame.end()), false, shed);
      if (!full && pong) pong_ = gone_ + count_ - 1;
      if (!full && writer_owns_) count_waiting(shed);
    }
  }
  if (full) drop("too many frames waiting");
  run_sheds(shed);
  send_now();
}

bool Outbox::end(bool keep, std::string_view goodbye) {
  std::vector<Frame> dropped;
  std::vector<MemoryShares::Shed> shed;
  bool nothing_left = false;
  {
    std::lock_guard lock(mutex_);
    if (finished_) return count_ == 0;
    closed_ = finished_ = true;
    if (!keep) dropped = take_queued();
    // Past the caps if need be: a few hundred bytes, after which nothing more is taken.
    if (!goodbye.empty()) {
      queue(std::make_shared<const codec::Bytes>(goodbye.begin(), goodbye.end()), false, shed,
            false);
    }
    if (count_ > 0 && !writer_owns_ && fd_ >= 0 && !broken_) {
      if (!write_queued(shed)) broken_ = true;
    } else if (count_ > 0) {
      count_waiting(shed);
    }
    if (count_ > 0) writer_owns_ = true;
    nothing_left = count_ == 0;
    wake_writer();
  }
  run_sheds(shed);
  return nothing_left;  // on the strand: what was dropped is freed here
}

void Outbox::attach(int fd) {
  {
    std::lock_guard lock(mutex_);
    fd_ = fd;
  }
  send_now();
}

void Outbox::detach() {
  std::vector<Frame> dropped;
  {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 && closed_) return;
    fd_ = -1;
    closed_ = finished_ = broken_ = true;
    dropped = take_queued();
    if (auto w = waiting_.lock()) w->leave(id_);
    wake_writer();
  }
  free_frames(std::move(dropped));
}

void Outbox::send_now() {
  std::vector<MemoryShares::Shed> shed;
  {
    std::lock_guard lock(mutex_);
    due_ = false;
    if (writer_owns_ || fd_ < 0 || count_ == 0) return;
    if (!write_queued(shed)) {
      broken_ = closed_ = true;
      wake_writer();  // it ends the connection
    } else if (count_ > 0) {
      writer_owns_ = true;
      wake_writer();
    }
  }
  run_sheds(shed);
}

Outbox::Progress Outbox::write() {
  std::vector<MemoryShares::Shed> shed;
  std::vector<Frame> dropped;
  Progress progress = Progress::Idle;
  {
    std::lock_guard lock(mutex_);
    if (!broken_ && count_ > 0 && !write_queued(shed)) broken_ = true;
    if (broken_) {
      progress = Progress::Broken;
      closed_ = finished_ = true;
      dropped = take_queued();
      if (auto w = waiting_.lock()) w->leave(id_);
    } else if (count_ > 0) {
      writer_owns_ = true;
      progress = Progress::Blocked;
    } else {
      writer_owns_ = false;
      progress = finished_ ? Progress::Finished : Progress::Idle;
      waiting_writer_ = progress == Progress::Idle;
    }
  }
  run_sheds(shed);
  return progress;  // what was dropped is freed here, on the strand, no lock held
}

bool Outbox::write_queued(std::vector<MemoryShares::Shed>& shed) {
  while (count_ > 0) {
    iov_.clear();
    std::size_t asked = 0;
    const auto ask = [&](void* from, std::size_t size) {
      size = std::min(size, kBytesAtOnce - asked);
      if (size == 0) return;
      iov_.push_back({from, size});
      asked += size;
    };
    for (std::size_t i = 0; i < count_ && i < kFramesAtOnce && asked < kBytesAtOnce; ++i) {
      Waiting& w = at(i);
      std::size_t skip = w.sent;
      if (skip < w.head_size) {
        ask(w.head.data() + skip, w.head_size - skip);
        skip = 0;
      } else {
        skip -= w.head_size;
      }
      // The bytes are never written through this pointer: sendmsg takes them as they are.
      auto* bytes = const_cast<std::uint8_t*>(w.frame->data());
      if (skip < w.frame->size()) ask(bytes + skip, w.frame->size() - skip);
    }
    msghdr message{};
    message.msg_iov = iov_.data();
    message.msg_iovlen = iov_.size();
    const ssize_t n = ::sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0) return false;
    for (auto left = static_cast<std::size_t>(n); left > 0;) {
      Waiting& w = at(0);
      const std::size_t rest = w.size() - w.sent;
      if (left < rest) {
        w.sent += left;
        break;
      }
      left -= rest;
      pop_written();
    }
    if (static_cast<std::size_t>(n) < asked) break;  // the socket took what it had room for
  }
  if (count_ > 0) count_waiting(shed);
  shrink_if_empty();
  return true;
}

void Outbox::pop_written() {
  Waiting& w = at(0);
  if (const auto waiting = w.counted ? waiting_.lock() : nullptr) {
    waiting->remove(id_, frame_memory(w.frame));
  }
  bytes_ -= w.frame->size();
  w.frame.reset();
  head_ = (head_ + 1) % ring_.size();
  --count_;
  if (pong_ && *pong_ < ++gone_) pong_.reset();
}

void Outbox::count_ring(std::vector<MemoryShares::Shed>& shed) {
  const std::size_t places = ring_.size() > kRingKept ? ring_.size() - kRingKept : 0;
  const std::size_t memory = places * sizeof(Waiting);
  const auto waiting = memory != ring_counted_ ? waiting_.lock() : nullptr;
  if (!waiting) return;
  if (memory > ring_counted_) {
    append(shed, waiting->add(id_, memory - ring_counted_));
  } else {
    waiting->remove(id_, ring_counted_ - memory);
  }
  ring_counted_ = memory;
}

void Outbox::shrink_if_empty() {
  if (count_ > 0 || ring_.size() <= kRingKept) return;
  std::vector<Waiting>(kRingKept).swap(ring_);
  head_ = 0;
  std::vector<MemoryShares::Shed> none;  // what is let go sheds nobody
  count_ring(none);
}

void Outbox::count_waiting(std::vector<MemoryShares::Shed>& shed) {
  const auto waiting = waiting_.lock();
  if (!waiting) return;
  // Those not yet counted are the newest: every frame older than a counted one is counted too.
  for (std::size_t i = count_; i > 0 && !at(i - 1).counted; --i) {
    Waiting& w = at(i - 1);
    w.counted = true;
    append(shed, waiting->add(id_, frame_memory(w.frame)));
  }
}

bool Outbox::mid_frame() const { return count_ > 0 && ring_[head_].sent > 0; }

std::vector<Frame> Outbox::take_queued() {
  std::vector<Frame> taken;
  // The rest of a frame partly written stays: cutting into it would break the stream's framing.
  const std::size_t kept = mid_frame() ? 1 : 0;
  taken.reserve(count_ - kept);
  const auto waiting = waiting_.lock();
  for (std::size_t i = kept; i < count_; ++i) {
    Waiting& w = at(i);
    if (w.counted && waiting) waiting->remove(id_, frame_memory(w.frame));
    bytes_ -= w.frame->size();
    taken.push_back(std::move(w.frame));
  }
  count_ = kept;
  pong_.reset();
  // Nothing more is queued after a drop or an end: a ring grown for the backlog goes now.
  if (ring_.size() > kRingKept) {
    std::vector<Waiting> kept_ring(kRingKept);
    for (std::size_t i = 0; i < count_; ++i) kept_ring[i] = std::move(at(i));
    ring_ = std::move(kept_ring);
    head_ = 0;
    std::vector<MemoryShares::Shed> none;  // what is let go sheds nobody
    count_ring(none);
  }
  return taken;
}

bool Outbox::empty() const {
  std::lock_guard lock(mutex_);
  return count_ == 0;
}

void Outbox::drop(std::string_view why) {
  std::vector<Frame> dropped;
  std::size_t bytes = 0;
  {
    std::lock_guard lock(mutex_);
    const std::size_t droppable = count_ - (mid_frame() ? 1 : 0);
    if (closed_ && droppable == 0) return;
    closed_ = true;
    bytes = bytes_;
    // What it held is no longer counted, but for the rest of the frame partly written, until
    // that is out or the socket is let go.
    dropped = take_queued();
  }
  // Said on the strand: this may run under the relay's lock, and a line written to standard
  // error can wait.
  hooks_.post([behind = hooks_.behind, why = std::string(why), bytes] { behind(why, bytes); });
  free_frames(std::move(dropped));
}

void Outbox::free_frames(std::vector<Frame> dropped) {
  if (dropped.empty()) return;
  hooks_.post([dropped = std::move(dropped)]() mutable { dropped.clear(); });
}

void Outbox::wake_writer() {
  if (!waiting_writer_) return;
  waiting_writer_ = false;
  hooks_.post(hooks_.wake_writer);
}

}  // namespace qv::relay
