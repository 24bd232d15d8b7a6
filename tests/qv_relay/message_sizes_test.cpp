// The WebSocket header the relay writes before each message, read off the wire at the sizes where
// its length field changes form (RFC 6455 section 5.2): 125 bytes and fewer in the first byte of
// the length, up to 65,535 in two more, and past that in eight.
#include "raw_client.h"
#include "relay_fixture.h"
#include "server_frames.h"

namespace qv::message_sizes {
namespace {

using namespace std::chrono_literals;

// Orders the relay carries back in a Turn of exactly `size` bytes: Stops of half the units an order
// may name, then one Stop of no more than all of them, and up to seven Stances without units, whose
// five bytes each make up what eight-byte units cannot.
std::vector<Command> orders_for_a_turn_of(std::size_t size) {
  const auto stop = [](std::size_t units) {
    return Command{std::vector<EntityId>(units, EntityId{1, 1}), cmd::Stop{}, 0};
  };
  const Command stance{{}, cmd::SetStance{}, 0};
  const std::size_t empty_turn = codec::encode_relay_msg(relay_msg::Turn{})->size();
  const std::size_t stop_bytes = codec::wire_size(stop(0));
  const std::size_t unit_bytes = codec::wire_size(stop(1)) - stop_bytes;
  const Command half = stop(codec::kMaxUnits / 2);
  std::vector<Command> orders;
  std::size_t left = size - empty_turn;
  while (left > 2 * codec::wire_size(half)) {
    orders.push_back(half);
    left -= codec::wire_size(half);
  }
  std::size_t stances = 0;
  while ((left - stop_bytes - stances * codec::wire_size(stance)) % unit_bytes != 0) ++stances;
  left -= stances * codec::wire_size(stance);
  orders.push_back(stop((left - stop_bytes) / unit_bytes));
  orders.insert(orders.end(), stances, stance);
  return orders;
}

// A client alone in a match, reading the relay's frames off its socket itself.
struct Reader {
  test::RawClient client;
  std::string bytes;  // read and not yet taken as frames

  explicit Reader(std::uint16_t port) : client(port) {}

  // The next whole frame, or nothing within `ms`. take_server_frame checks its length's form.
  std::optional<test::ServerFrame> next(int ms = 5000) {
    for (;;) {
      if (auto frame = test::take_server_frame(bytes)) return frame;
      if (!test::readable_within(client.fd(), ms)) return std::nullopt;
      char buf[65536];
      const ssize_t n = ::recv(client.fd(), buf, sizeof buf, 0);
      if (n <= 0) return std::nullopt;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
  }
  // The next Turn carrying orders, as it came: its frame's payload; nothing when none has come
  // whole within 5 s.
  std::optional<std::string> next_orders() {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until) {
      const auto frame = next();
      if (!frame) break;
      const auto msg = codec::decode_relay_msg(std::span(
          reinterpret_cast<const std::uint8_t*>(frame->payload.data()), frame->payload.size()));
      EXPECT_TRUE(msg) << "a frame that is not a message";
      const auto* turn = msg ? std::get_if<relay_msg::Turn>(&*msg) : nullptr;
      if (turn && !turn->commands.empty()) return frame->payload;
    }
    return std::nullopt;
  }
};

// A message of each size on either side of each change of form comes whole, as one binary frame
// whose length is in the shortest form that holds it, and the messages after it too.
TEST(RelayMessageSizes, EveryLengthComesWholeInItsShortestForm) {
  auto server = test::start_relay(20ms);
  ASSERT_TRUE(server);
  Reader r(server->port());
  ASSERT_TRUE(r.client.upgraded());
  r.client.send(client_msg::Hello{net::PROTOCOL_VERSION, "Sizes"});
  r.client.send(client_msg::CreateRoom{});
  r.client.send(client_msg::SetAiSeat{0, 1, 1, 1});
  r.client.send(client_msg::StartGame{});
  for (const std::size_t size : {125u, 126u, 127u, 65'535u, 65'536u, 65'537u}) {
    SCOPED_TRACE(size);
    const std::vector<Command> orders = orders_for_a_turn_of(size);
    ASSERT_EQ(codec::encode_relay_msg(relay_msg::Turn{0, orders})->size(), size);
    r.client.send(client_msg::Commands{orders});
    const auto payload = r.next_orders();
    ASSERT_TRUE(payload) << "no Turn with the orders came whole";
    EXPECT_EQ(payload->size(), size);
    const auto turn = std::get<relay_msg::Turn>(*codec::decode_relay_msg(std::span(
        reinterpret_cast<const std::uint8_t*>(payload->data()), payload->size())));
    EXPECT_EQ(turn.commands, orders);
  }
  EXPECT_FALSE(r.client.closed());
}

}  // namespace
}  // namespace qv::message_sizes
