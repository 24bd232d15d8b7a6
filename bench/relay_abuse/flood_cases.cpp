// relay_abuse's floods into a room: a member sending more than its allowance, commands or chat.
//
// 5. A command flood into a room of one host and one computer seat: when the flooder is closed,
//    and with the sender limits off, how much the room's waiting commands held against their cap.
// 7. A chat flooder in a room of four: it is closed; every other member, one of them reading at
//    only 1 MB a second, stays.
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "cases.h"
#include "players.h"
#include "qv_net/codec.h"
#include "qv_net/net_client.h"
#include "qv_relay/rooms.h"

namespace qv::bench {
namespace {

// One Commands message of as many of the cheapest commands as a message carries.
std::string command_flood_frame(std::uint8_t slot) {
  return qv::test::client_frame(qv::client_msg::Commands{
      std::vector<qv::Command>(qv::codec::kMaxListCommands, qv::Command{{}, qv::cmd::Stop{}, slot})});
}

// Rooms of a raw host and one computer seat, started; each host floods commands for its own slot
// for `seconds` or until closed, reading what comes back as fast as it comes.
void flood_commands(const RelayChild& relay, std::size_t rooms, std::chrono::seconds seconds,
                    const char* label) {
  const double before = relay.mib("VmRSS:");
  std::vector<std::unique_ptr<RawClient>> hosts;
  for (std::size_t i = 0; i < rooms; ++i) hosts.push_back(solo_match(relay.port()));
  const std::string frame = command_flood_frame(0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  std::vector<double> closed_after(rooms, -1);
  std::vector<std::size_t> sent(rooms, 0);
  const auto t0 = Clock::now();
  for (std::size_t i = 0; i < rooms; ++i) {
    threads.push_back(drain(hosts[i]->fd(), stop));
    threads.emplace_back([&, i] {
      while (!stop && Clock::now() - t0 < seconds) {
        if (::send(hosts[i]->fd(), frame.data(), frame.size(), MSG_NOSIGNAL) <= 0) {
          closed_after[i] = seconds_since(t0);
          return;
        }
        ++sent[i];
      }
    });
  }
  std::uint64_t most_pending = 0;
  while (Clock::now() - t0 < seconds) {
    most_pending = std::max(most_pending, relay.figures().pending_memory);
    std::this_thread::sleep_for(50ms);
  }
  stop = true;
  for (auto& t : threads) t.join();
  std::size_t closed = 0, messages = 0;
  double last_close = 0;
  for (std::size_t i = 0; i < rooms; ++i) {
    messages += sent[i];
    if (closed_after[i] >= 0) ++closed, last_close = std::max(last_close, closed_after[i]);
  }
  fmt::print("commands, {}: {} room(s) flooded for {} s, {} messages of {} commands sent; {} "
             "flooder(s) closed{}\n",
             label, rooms, seconds.count(), messages, qv::codec::kMaxListCommands, closed,
             closed ? fmt::format(", the last after {:.2f} s", last_close) : "");
  fmt::print("      waiting commands held at most {:.1f} MiB in all (cap {} MiB a room); relay "
             "memory {:.1f} MB before, peak {:.1f} MB\n",
             static_cast<double>(most_pending) / (1 << 20), qv::relay::kPendingMemory >> 20, before,
             relay.mib("VmHWM:"));
}

void commands_case() {
  {
    const RelayChild relay{qv::relay::Options{}};
    flood_commands(relay, 1, 5s, "sender limits on");
  }
  qv::relay::Options unlimited;
  unlimited.senders.enabled = false;
  {
    const RelayChild relay(unlimited);
    flood_commands(relay, 1, 10s, "sender limits off, the room's cap alone");
  }
  {
    const RelayChild relay(unlimited);
    flood_commands(relay, 4, 10s, "sender limits off, the room's cap alone");
  }
}

void chat_case() {
  const RelayChild relay{qv::relay::Options{}};
  const std::string url = fmt::format("ws://127.0.0.1:{}/", relay.port());
  auto host = qv::net::NetClient::connect(url);
  auto member = qv::net::NetClient::connect(url);
  host->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Host"});
  host->send(qv::client_msg::CreateRoom{});
  std::this_thread::sleep_for(200ms);
  member->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Member"});
  member->send(qv::client_msg::JoinRoom{"HOMEZ"});
  RawClient slow(relay.port(), "127.0.0.1", 65536);
  RawClient flooder(relay.port());
  for (RawClient* c : {&slow, &flooder}) {
    c->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Raw"});
    c->send(qv::client_msg::JoinRoom{"HOMEZ"});
  }
  std::this_thread::sleep_for(300ms);
  std::atomic<bool> stop{false};
  std::thread slow_reader = drain(slow.fd(), stop, 1'000'000);
  std::thread flooder_reader = drain(flooder.fd(), stop);
  std::string line;
  for (int i = 0; i < 200; ++i) line += "\U0001F680";
  const std::string frame = qv::test::client_frame(qv::client_msg::Chat{line});
  std::string burst;
  for (int i = 0; i < 64; ++i) burst += frame;
  std::size_t sent = 0;
  double closed_after = -1;
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < 5s) {
    if (::send(flooder.fd(), burst.data(), burst.size(), MSG_NOSIGNAL) <= 0) {
      closed_after = seconds_since(t0);
      break;
    }
    sent += 64;
  }
  std::this_thread::sleep_for(1s);
  host->send(qv::client_msg::Chat{"still here"});
  std::this_thread::sleep_for(1s);
  stop = true;
  slow_reader.join();
  flooder_reader.join();
  std::size_t host_lines = 0;
  bool member_heard = false;
  for (const auto& m : host->poll()) host_lines += std::holds_alternative<qv::relay_msg::Chat>(m);
  for (const auto& m : member->poll()) {
    if (auto* c = std::get_if<qv::relay_msg::Chat>(&m)) member_heard |= c->text == "still here";
  }
  const bool slow_stays = !slow.closed_within(300);
  const bool linked = host->status().state == qv::LinkStatus::State::Connected &&
                      member->status().state == qv::LinkStatus::State::Connected;
  fmt::print("chat: a flooder sent {} lines of 200 four-byte characters; {}\n", sent,
             closed_after >= 0 ? fmt::format("closed by the relay after {:.2f} s", closed_after)
                               : std::string("NOT closed"));
  fmt::print("      the others: host and member {}, the member heard the host after the flood: "
             "{}, the member reading 1 MB/s {}; the host got {} chat lines in all\n",
             linked ? "still connected" : "NOT connected", member_heard ? "yes" : "NO",
             slow_stays ? "still connected" : "CLOSED", host_lines);
}

}  // namespace

bool command_floods(const Flags&) {
  commands_case();
  return true;
}

bool chat_flood(const Flags&) {
  chat_case();
  return true;
}

}  // namespace qv::bench
