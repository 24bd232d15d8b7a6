// Token buckets for what each client sends.
#include "qv_relay/allowance.h"

#include <algorithm>
#include <variant>

namespace qv::relay {

namespace {

// Every message costs something even when empty: decoding it and taking the relay's lock.
constexpr double kMessageOverhead = 64;

bool changes_the_lobby(const ClientMsg& msg) {
  return std::holds_alternative<client_msg::CreateRoom>(msg) ||
         std::holds_alternative<client_msg::JoinRoom>(msg) ||
         std::holds_alternative<client_msg::SetSeat>(msg) ||
         std::holds_alternative<client_msg::SetAiSeat>(msg) ||
         std::holds_alternative<client_msg::SetSettings>(msg) ||
         std::holds_alternative<client_msg::StartGame>(msg) ||
         std::holds_alternative<client_msg::LeaveRoom>(msg);
}

}  // namespace

// A zero last_ means no moment has been seen yet, so the first call only records the time. A
// balance that held_back raised above capacity_ is left alone, since std::min would cut it back.
void Budget::refill(SteadyTime now) {
  if (last_ != SteadyTime{} && now > last_ && tokens_ < capacity_) {
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    tokens_ = std::min(capacity_, tokens_ + elapsed * per_second_);
  }
  // A moment before the last one counts as the last: no moment refills the bucket twice.
  last_ = std::max(last_, now);
}

// All or nothing: a refused cost leaves the refilled tokens untouched, so a smaller one may still
// pass.
bool Budget::spend(double cost, SteadyTime now) {
  refill(now);
  if (cost > tokens_) return false;
  tokens_ -= cost;
  return true;
}

// The time before the hold is refilled first under the normal cap, then the held stretch may fill
// the bucket up to twice capacity_. With capacity 10, 5 tokens a second and a full bucket, a
// one-second hold leaves 15 and a three-second one 20. Moving last_ to now keeps the same stretch
// from being credited again.
void Budget::held_back(std::chrono::steady_clock::duration held, SteadyTime now) {
  if (held <= held.zero()) return;
  refill(now - held);
  if (now <= last_) return;
  const double elapsed = std::chrono::duration<double>(now - last_).count();
  tokens_ = std::max(tokens_, std::min(2 * capacity_, tokens_ + elapsed * per_second_));
  last_ = now;
}

void held_back(Allowance& allowance, std::chrono::steady_clock::duration held, SteadyTime now) {
  if (allowance.enabled) allowance.traffic.held_back(held, now);
}

bool charge_traffic(Allowance& allowance, std::size_t bytes, SteadyTime now) {
  return !allowance.enabled ||
         allowance.traffic.spend(static_cast<double>(bytes) + kMessageOverhead, now);
}

// Names the bucket that ran out, or gives nullopt when the message may pass. Bytes are not charged
// here; that is charge_traffic's part.
std::optional<std::string_view> charge_message(Allowance& allowance, const ClientMsg& msg,
                                               SteadyTime now) {
  if (!allowance.enabled) return std::nullopt;
  if (std::holds_alternative<client_msg::Chat>(msg) && !allowance.chat.spend(1, now)) {
    return "chat";
  }
  if (changes_the_lobby(msg) && !allowance.lobby.spend(1, now)) return "lobby changes";
  return std::nullopt;
}

std::optional<std::string_view> charge_control(Allowance& allowance, std::size_t bytes,
                                               SteadyTime now) {
  if (!allowance.enabled) return std::nullopt;
  // Traffic is charged first and stays spent when the control bucket then refuses.
  if (!charge_traffic(allowance, bytes, now)) return "traffic";
  if (!allowance.control.spend(1, now)) return "pings";
  return std::nullopt;
}

}  // namespace qv::relay
