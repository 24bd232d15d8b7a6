// Honest players on raw clients, whose fate says what a crowd cost: a player alone in a match
// against a computer seat, one watching the gaps between its turns, a running match of two, a
// lobby's waiting pair, and a household of players behind one address.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "basics.h"
#include "qv_net/messages.h"

namespace qv::bench {

// One Commands message of `orders` orders of `kind`, each for `units` units of its sender's
// slot, `player`.
std::string orders_frame(std::size_t units, const qv::CommandKind& kind = qv::cmd::Stop{},
                         std::size_t orders = 1, std::uint8_t player = 0);

// A raw client from `from` that has started a match of its own against one computer player.
std::unique_ptr<RawClient> solo_match(std::uint16_t port, const char* from = "127.0.0.1",
                                      int receive_buffer = 0);

// A raw client from `from` that has said Hello and is in a room: a new one, or the one of `code`.
std::unique_ptr<RawClient> in_a_room(std::uint16_t port, const char* from, const char* name,
                                     std::string* code);

// A player in a started match who reads everything: the gaps between the turns it receives.
class TurnWatch {
 public:
  // `on_turn`, when given, is shown each turn as it comes, on the watch's thread.
  explicit TurnWatch(std::unique_ptr<RawClient> client,
                     std::function<void(const qv::relay_msg::Turn&)> on_turn = {})
      : client_(std::move(client)) {
    thread_ = std::thread([this, on_turn = std::move(on_turn)] {
      auto last = Clock::now();
      while (!stop_) {
        if (client_->closed()) {
          closed_at_ = Clock::now();
          closed_ = true;
          break;
        }
        const auto turn = client_->read_until<qv::relay_msg::Turn>(200);
        if (!turn) continue;
        if (on_turn) on_turn(*turn);
        moves_ += static_cast<std::size_t>(
            std::count_if(turn->commands.begin(), turn->commands.end(), [](const qv::Command& c) {
              return std::holds_alternative<qv::cmd::Move>(c.kind);
            }));
        const auto now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        ++turns_;
        double seen = largest_ms_.load();
        while (gap > seen && !largest_ms_.compare_exchange_weak(seen, gap)) {}
      }
    });
  }
  ~TurnWatch() {
    stop_ = true;
    thread_.join();
  }
  // The largest gap since the last call, and the turns received in all.
  double largest_gap_ms() { return largest_ms_.exchange(0); }
  std::size_t turns() const { return turns_; }
  // The Move orders its turns have carried.
  std::size_t moves() const { return moves_; }
  // Whether the relay has closed the connection; the watch has stopped then.
  bool closed() const { return closed_; }
  // When it was seen closed, and the client, whose close frame says why: once closed() holds.
  Clock::time_point closed_at() const { return closed_at_; }
  const RawClient& client() const { return *client_; }
  // Sending is this side's; the watch only reads.
  int fd() const { return client_->fd(); }

 private:
  std::unique_ptr<RawClient> client_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> closed_{false};
  Clock::time_point closed_at_;  // written before closed_ is set
  std::atomic<double> largest_ms_{0};
  std::atomic<std::size_t> turns_{0};
  std::atomic<std::size_t> moves_{0};
  std::thread thread_;
};

// An honest player the relay closed: who, how long after the crowd came it was seen closed, and
// what it was told.
struct HonestClose {
  std::string who;
  double after = 0;
  std::string told;
};

// Adds `who` to `closed` when the relay has closed `client`, which was seen closed at `at` (or,
// without it, only now), counted from `since`.
void note_closed(std::vector<HonestClose>& closed, std::string who, const RawClient& client,
                 std::optional<Clock::time_point> at, Clock::time_point since);

// Two players in a started match, each from an address of its own, both reading every turn.
class RunningMatch {
 public:
  RunningMatch(std::uint16_t port, const char* host_from, const char* guest_from) {
    std::string code;
    auto host = in_a_room(port, host_from, "Host", &code);
    auto guest = in_a_room(port, guest_from, "Guest", &code);
    host->read_until<qv::relay_msg::RoomState>();  // the guest's arrival
    host->send(qv::client_msg::StartGame{});
    host->read_until<qv::relay_msg::GameStart>();
    guest->read_until<qv::relay_msg::GameStart>();
    host_.emplace(std::move(host));
    guest_.emplace(std::move(guest));
  }
  // The largest gap between two turns either player received since the last call.
  double largest_gap_ms() { return std::max(host_->largest_gap_ms(), guest_->largest_gap_ms()); }
  bool playing() const { return !host_->closed() && !guest_->closed(); }
  // Adds the players the relay has closed to `closed`, their times counted from `since`.
  void closed_since(Clock::time_point since, std::vector<HonestClose>& closed) const {
    for (const auto& [who, watch] : {std::pair("the match's host", &*host_),
                                     std::pair("the match's guest", &*guest_)}) {
      note_closed(closed, who, watch->client(),
                  watch->closed() ? std::optional(watch->closed_at()) : std::nullopt, since);
    }
  }

 private:
  std::optional<TurnWatch> host_, guest_;
};

// Two players waiting in one lobby room, each from an address of its own, pinging every 5 s as
// the game's client does.
class WaitingLobby {
 public:
  WaitingLobby(std::uint16_t port, const char* host_from, const char* guest_from) {
    std::string code;
    host_ = in_a_room(port, host_from, "Waiting host", &code);
    guest_ = in_a_room(port, guest_from, "Waiting guest", &code);
    thread_ = std::thread([this] {
      const std::string ping("\x89\x80\0\0\0\0", 6);
      auto next_ping = Clock::now();
      while (!stop_) {
        if (Clock::now() >= next_ping) {
          for (RawClient* c : {host_.get(), guest_.get()}) c->send_raw(ping);
          next_ping += 5s;
        }
        bool open = false;
        for (std::size_t k = 0; k < 2; ++k) {
          RawClient& c = k == 0 ? *host_ : *guest_;
          if (!c.closed()) c.read(50);
          if (c.closed() && !closed_at_[k]) closed_at_[k] = Clock::now();
          open = open || !c.closed();
        }
        if (!open) std::this_thread::sleep_for(50ms);
      }
    });
  }
  ~WaitingLobby() { stop(); }

  // Adds the players the relay has closed to `closed`, their times counted from `since`; once
  // the waiting has ended.
  void closed_since(Clock::time_point since, std::vector<HonestClose>& closed) const {
    note_closed(closed, "the lobby's host", *host_, closed_at_[0], since);
    note_closed(closed, "the lobby's guest", *guest_, closed_at_[1], since);
  }

  // Ends the waiting; then each says a line: whether each heard the other's.
  bool hear_each_other() {
    stop();
    host_->send(qv::client_msg::Chat{"still here, host"});
    guest_->send(qv::client_msg::Chat{"still here, guest"});
    const auto heard = [](RawClient& c, std::string_view text) {
      while (const auto chat = c.read_until<qv::relay_msg::Chat>()) {
        if (chat->text == text) return true;
      }
      return false;
    };
    const bool guest_heard = heard(*guest_, "still here, host");
    return heard(*host_, "still here, guest") && guest_heard;
  }

 private:
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  std::unique_ptr<RawClient> host_, guest_;
  std::optional<Clock::time_point> closed_at_[2];  // the waiting thread's, until it has ended
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Players behind one address (a café, a LAN party, a carrier-grade NAT) who were there before a
// crowd: two to a room in running matches, or waiting two to a lobby room.
enum class Household : std::uint8_t { None, Matches, Lobbies };
constexpr const char* kHouseholdFrom = "127.0.1.30";
constexpr std::size_t kHouseholdRooms = 15;

class HouseholdPlayers {
 public:
  // `rooms` rooms of two, and with `one_more` a player alone in a match against a computer seat
  // besides, the last to sit down.
  HouseholdPlayers(std::uint16_t port, Household kind, std::size_t rooms = kHouseholdRooms,
                   bool one_more = false) {
    for (std::size_t i = 0; i < rooms && kind != Household::None; ++i) {
      if (kind == Household::Matches) {
        matches_.push_back(std::make_unique<RunningMatch>(port, kHouseholdFrom, kHouseholdFrom));
      } else {
        lobbies_.push_back(std::make_unique<WaitingLobby>(port, kHouseholdFrom, kHouseholdFrom));
      }
    }
    if (one_more) one_more_.emplace(solo_match(port, kHouseholdFrom));
    for (auto& m : matches_) m->largest_gap_ms();
    if (one_more_) one_more_->largest_gap_ms();
  }
  std::size_t players() const {
    return 2 * (matches_.size() + lobbies_.size()) + (one_more_ ? 1 : 0);
  }

  struct Fared {
    std::vector<HonestClose> closed;
    std::size_t rooms_whole = 0;  // matches both still play, lobbies whose pair heard each other
    double largest_gap_ms = 0;    // between two turns of any of its matches
  };
  // Ends the watch; each lobby's pair then says a line each. Times count from `since`.
  Fared finish(Clock::time_point since) {
    Fared f;
    for (auto& m : matches_) {
      f.largest_gap_ms = std::max(f.largest_gap_ms, m->largest_gap_ms());
      f.rooms_whole += m->playing();
      m->closed_since(since, f.closed);
    }
    for (auto& l : lobbies_) {
      f.rooms_whole += l->hear_each_other();
      l->closed_since(since, f.closed);
    }
    for (HonestClose& c : f.closed) c.who = "a household " + c.who.substr(4);  // "the match's..."
    if (one_more_) {
      f.largest_gap_ms = std::max(f.largest_gap_ms, one_more_->largest_gap_ms());
      note_closed(f.closed, "the household's player alone in a match", one_more_->client(),
                  one_more_->closed() ? std::optional(one_more_->closed_at()) : std::nullopt,
                  since);
    }
    return f;
  }

 private:
  std::vector<std::unique_ptr<RunningMatch>> matches_;
  std::vector<std::unique_ptr<WaitingLobby>> lobbies_;
  std::optional<TurnWatch> one_more_;
};

}  // namespace qv::bench
