// Every text field of a relay message through the screen's one filter.
#include "qv_net/wire_text.h"

#include <type_traits>

#include "qv_base/utf8.h"

namespace qv::net {

namespace {

void clean(std::string& text) { text = without_controls(text); }

void clean(std::vector<LobbyPlayer>& players) {
  for (LobbyPlayer& p : players) clean(p.name);
}

}  // namespace

void clean_text(RelayMsg& msg) {
  std::visit(
      [](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, relay_msg::RoomState>) {
          clean(m.code);
          clean(m.players);
        } else if constexpr (std::is_same_v<T, relay_msg::Error>) {
          clean(m.text);
        } else if constexpr (std::is_same_v<T, relay_msg::GameStart>) {
          clean(m.players);
        } else if constexpr (std::is_same_v<T, relay_msg::Chat>) {
          clean(m.name);
          clean(m.text);
        } else {
          // Welcome, Turn and Desync carry numbers and commands only.
          static_assert(std::is_same_v<T, relay_msg::Welcome> || std::is_same_v<T, relay_msg::Turn> ||
                        std::is_same_v<T, relay_msg::Desync>);
        }
      },
      msg);
}

}  // namespace qv::net
