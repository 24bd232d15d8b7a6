// A client's waiting frames: queueing, capping, counting and dropping them.
#include "qv_relay/outbox.h"

#include <utility>

namespace qv::relay {

std::size_t frame_memory(const Frame& frame) { return frame->capacity() + kFrameOverhead; }

std::shared_ptr<Outbox> Outbox::make(const std::shared_ptr<MemoryShares>& waiting,
                                     const Origin& origin, OutboxHooks hooks) {
  auto out = std::shared_ptr<Outbox>(new Outbox(waiting, std::move(hooks)));
  out->id_ = waiting->join(origin, [weak = std::weak_ptr<Outbox>(out)] {
    if (auto o = weak.lock()) o->drop("furthest behind when waiting frames met their budget");
  });
  return out;
}

Outbox::Outbox(const std::shared_ptr<MemoryShares>& waiting, OutboxHooks hooks)
    : waiting_(waiting), hooks_(std::move(hooks)) {}

Outbox::~Outbox() {
  if (auto w = waiting_.lock()) w->leave(id_);
}

void Outbox::push(Frame frame) {
  const auto waiting = waiting_.lock();
  if (!waiting) return;
  std::vector<MemoryShares::Shed> shed;
  bool full = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    full = frames_.size() >= kOutboxFrames || bytes_ + frame->size() > kOutboxBytes;
    if (!full) {
      bytes_ += frame->size();
      shed = waiting->add(id_, frame_memory(frame));
      frames_.push_back(std::move(frame));
      wake_writer();
    }
  }
  if (full) drop("too many frames waiting");
  run_sheds(shed);  // no lock of ours held: a victim may be this very queue
}

void Outbox::match_started() {
  if (hooks_.match_started) hooks_.match_started();
}

Frame Outbox::next(bool& done) {
  std::lock_guard lock(mutex_);
  done = false;
  if (frames_.empty()) {
    if (finished_) done = true;
    else waiting_writer_ = true;
    return nullptr;
  }
  Frame f = std::move(frames_.front());
  frames_.pop_front();
  bytes_ -= f->size();
  return f;
}

void Outbox::written(const Frame& frame) {
  if (auto w = waiting_.lock()) w->remove(id_, frame_memory(frame));
}

void Outbox::close(bool keep) {
  std::deque<Frame> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    finished_ = true;
    if (!keep) {
      dropped.swap(frames_);
      bytes_ = 0;
      if (auto w = waiting_.lock()) w->leave(id_);
    }
    wake_writer();
  }
  free_frames(std::move(dropped));
}

bool Outbox::empty() const {
  std::lock_guard lock(mutex_);
  return frames_.empty();
}

void Outbox::drop(std::string_view why) {
  std::deque<Frame> dropped;
  std::size_t bytes = 0;
  {
    std::lock_guard lock(mutex_);
    if (closed_ && frames_.empty()) return;
    closed_ = true;
    dropped.swap(frames_);
    bytes = std::exchange(bytes_, 0);
    if (auto w = waiting_.lock()) w->leave(id_);
  }
  // Said on the strand: this may run under the relay's lock, and a line written to standard
  // error can wait.
  hooks_.post([behind = hooks_.behind, why = std::string(why), bytes] { behind(why, bytes); });
  free_frames(std::move(dropped));
}

void Outbox::free_frames(std::deque<Frame> dropped) {
  if (dropped.empty()) return;
  hooks_.post([dropped = std::move(dropped)]() mutable { dropped.clear(); });
}

void Outbox::wake_writer() {
  if (!waiting_writer_) return;
  waiting_writer_ = false;
  hooks_.post(hooks_.wake_writer);
}

}  // namespace qv::relay
