// The match's timed text: the message feed, hint toasts, mission transmissions, multiplayer chat
// lines, and the keyed announcer alerts with their cooldowns.
//
// Every age here is real frame time, not game time: notices fade at the same pace while paused
// and at every game speed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_math/fixed.h"

namespace qv {

// How the alerts panel shows a feed entry.
enum class FeedKind : std::uint8_t { Attack = 0, Lost = 1, Built = 2, Info = 3 };

// Where a notice happened; clicking the entry moves the camera there.
struct FeedPlace {
  std::uint16_t system = 0;
  Fixed x, y;
  friend bool operator==(const FeedPlace&, const FeedPlace&) = default;
};

struct FeedMessage {
  std::optional<FeedPlace> place;
  std::string text;
  float age = 0.0f;
  std::uint8_t kind = 0;  // FeedKind
};

struct Hint {
  std::string text;
  float age = 0.0f;
};

// A spoken mission line, shown with the speaker's portrait.
struct TransmissionLine {
  std::string speaker;
  std::string text;
  float age = 0.0f;
};

struct ChatLine {
  std::string speaker;
  std::string text;
  float age = 0.0f;
};

// One announcer request: the faction voice set, the event key and the filled-in text.
struct Announcement {
  std::string voice;
  std::string event;
  std::string text;
  friend bool operator==(const Announcement&, const Announcement&) = default;
};

struct AlertCooldown {
  std::string key;
  float left = 0.0f;  // seconds; only ever counts down between raises
};

namespace feed {

inline constexpr std::size_t kFeedLimit = 7;
inline constexpr float kFeedRepeatWindow = 3.0f;
inline constexpr float kFeedLife = 30.0f;
inline constexpr std::size_t kHintLimit = 6;
inline constexpr float kHintRepeatWindow = 2.0f;
inline constexpr float kHintLife = 6.0f;
inline constexpr std::size_t kTransmissionLimit = 4;
inline constexpr float kTransmissionLife = 14.0f;
inline constexpr float kChatLife = 15.0f;
// Chat lines leave the list as they age past kChatLife, and the HUD draws every line it holds. The
// bound only stops a relay that floods it (the newest lines push out the oldest): it is what the
// relay's chat allowance lets a full room send within one line's life (eight seats, each a burst
// of ten lines and then one a second), so a real chat never reaches it.
inline constexpr std::size_t kChatSeats = 8;
inline constexpr std::size_t kChatBurst = 10;
inline constexpr std::size_t kChatLinesPerSecond = 1;
inline constexpr std::size_t kChatLimit =
    kChatSeats * (kChatBurst + kChatLinesPerSecond * static_cast<std::size_t>(kChatLife));

// Appends unless an entry with the same text is younger than the repeat window; the oldest goes
// when the list was full. False when the message was dropped as a repeat.
bool push_message(std::vector<FeedMessage>& feed, std::uint8_t kind, std::string text,
                  std::optional<FeedPlace> place);
bool push_hint(std::vector<Hint>& hints, std::string text);
void push_transmission(std::vector<TransmissionLine>& lines, std::string speaker, std::string text);
void push_chat(std::vector<ChatLine>& chat, std::string speaker, std::string text);

// Starts the key's cooldown and answers true, or answers false while it is still running.
bool take_cooldown(std::vector<AlertCooldown>& cooldowns, std::string_view key, float cooldown);

// The announcer text of a key with {name} and {system} filled in; empty for keys without one.
std::string alert_text(std::string_view key, std::string_view name, std::string_view system);

// Ages hints, alert cooldowns, feed entries and transmissions by dt and drops the expired.
void age_notices(std::vector<Hint>& hints, std::vector<AlertCooldown>& cooldowns,
                 std::vector<FeedMessage>& feed, std::vector<TransmissionLine>& lines, float dt);
// Chat lines age in the multiplayer frame alone, once per frame.
void age_chat(std::vector<ChatLine>& chat, float dt);

}  // namespace feed
}  // namespace qv
