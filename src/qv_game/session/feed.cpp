// The feed, hints, transmissions, chat lines and announcer alerts of a match.
#include "qv_game/session/feed.h"

#include <algorithm>
#include <array>
#include <utility>

#include "qv_game/session/session.h"

namespace qv {
namespace feed {
namespace {

// Keeps short lists of timed text and turns keyed alerts into announcer requests. New entries go
// to the back and a list at its bound loses its front entry, so list order is arrival order;
// ageing drops entries that have reached their life. Feed entries and hints also refuse a text
// that is still fresh in their list. The Session methods at the end hand their own lists to these
// free functions, and Session::alert passes the cooldown check before it fills a template and
// queues the result.
struct AlertTemplate {
  std::string_view key;
  std::string_view text;
};

// A key without a row here can still be announced, but with empty text, because alert_text then
// returns an empty string.
constexpr std::array<AlertTemplate, 6> kTemplates = {{
    {"harvester_attack", "Our harvesters are under attack at {system}."},
    {"fleet_attack", "Our fleet is under attack at {system}."},
    {"base_attack", "Our base at {system} is under attack."},
    {"platform_lost", "{name} lost at {system}."},
    {"construction_complete", "{name} complete at {system}."},
    {"research_complete", "Research complete: {name}."},
}};

// The announcer speaks in the player's faction voice; the Brood have none.
constexpr std::string_view kSilentVoice = "brood";

// The search resumes behind the inserted text, so a replacement that itself contains the
// placeholder is not expanded again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A repeat is an entry with the same text still inside the window.
template <typename T>
bool is_repeat(const std::vector<T>& list, const std::string& text, float window) {
  return std::any_of(list.begin(), list.end(),
                     [&](const T& e) { return e.text == text && e.age < window; });
}

template <typename T>
void append_bounded(std::vector<T>& list, T item, std::size_t limit) {
  // Fullness is read before the push and at most one entry leaves: with a limit of 7, seven
  // entries become eight, then seven again.
  const bool full = list.size() >= limit;
  list.push_back(std::move(item));
  if (full) list.erase(list.begin());
}

template <typename T>
void age_and_expire(std::vector<T>& list, float dt, float life) {
  for (T& e : list) e.age += dt;
  std::erase_if(list, [&](const T& e) { return e.age >= life; });
}

}  // namespace

bool push_message(std::vector<FeedMessage>& feed, std::uint8_t kind, std::string text,
                  std::optional<FeedPlace> place) {
  // Only the text is compared, so another kind or place does not make a message new. A refused
  // repeat does not reset the entry's age: the same text sent every second gets through again once
  // the first entry is 3 seconds old.
  if (is_repeat(feed, text, kFeedRepeatWindow)) return false;
  append_bounded(feed, FeedMessage{place, std::move(text), 0.0f, kind}, kFeedLimit);
  return true;
}

bool push_hint(std::vector<Hint>& hints, std::string text) {
  if (is_repeat(hints, text, kHintRepeatWindow)) return false;
  append_bounded(hints, Hint{std::move(text), 0.0f}, kHintLimit);
  return true;
}

void push_transmission(std::vector<TransmissionLine>& lines, std::string speaker,
                       std::string text) {
  append_bounded(lines, TransmissionLine{std::move(speaker), std::move(text), 0.0f},
                 kTransmissionLimit);
}

void push_chat(std::vector<ChatLine>& chat, std::string speaker, std::string text) {
  append_bounded(chat, ChatLine{std::move(speaker), std::move(text), 0.0f}, kChatLimit);
}

// Each key gets one entry on first use, which later raises reuse. A refused call leaves the
// remaining time as it was.
bool take_cooldown(std::vector<AlertCooldown>& cooldowns, std::string_view key, float cooldown) {
  for (AlertCooldown& c : cooldowns) {
    if (c.key != key) continue;
    if (c.left > 0.0f) return false;
    c.left = cooldown;
    return true;
  }
  cooldowns.push_back(AlertCooldown{std::string(key), cooldown});
  return true;
}

std::string alert_text(std::string_view key, std::string_view name, std::string_view system) {
  for (const AlertTemplate& t : kTemplates) {
    if (t.key != key) continue;
    std::string text(t.text);
    replace_all(text, "{name}", name);
    replace_all(text, "{system}", system);
    return text;
  }
  return {};
}

void age_notices(std::vector<Hint>& hints, std::vector<AlertCooldown>& cooldowns,
                 std::vector<FeedMessage>& feed, std::vector<TransmissionLine>& lines, float dt) {
  age_and_expire(hints, dt, kHintLife);
  // Cooldowns that run out stay in the list; take_cooldown reads zero or below as ready.
  for (AlertCooldown& c : cooldowns) c.left -= dt;
  age_and_expire(feed, dt, kFeedLife);
  age_and_expire(lines, dt, kTransmissionLife);
}

void age_chat(std::vector<ChatLine>& chat, float dt) { age_and_expire(chat, dt, kChatLife); }

}  // namespace feed

void Session::push_message(std::uint8_t kind, std::string text, std::optional<FeedPlace> place) {
  feed::push_message(feed, kind, std::move(text), place);
}

void Session::hint(std::string text) { feed::push_hint(hints, std::move(text)); }

void Session::add_transmission(std::string speaker, std::string text) {
  feed::push_transmission(transmissions, std::move(speaker), std::move(text));
}

void Session::alert(std::string_view key, std::string_view name,
                    std::optional<std::uint16_t> system, float cooldown) {
  // Leaving before take_cooldown means an alert dropped during a cinematic does not use up its
  // key's cooldown.
  if (cinematic) return;
  if (!feed::take_cooldown(alert_cooldowns, key, cooldown)) return;
  std::string voice;
  if (local_player < world.players.size()) {
    const std::uint8_t faction = world.players[local_player].faction;
    if (defs && faction < defs->factions.size()) voice = defs->factions[faction].key;
  }
  // The key's cooldown is already running here, although nothing is announced. An empty voice,
  // left when the player or faction index is out of range, passes this test.
  if (voice == feed::kSilentVoice) return;
  std::string_view system_name;
  if (system && *system < world.map.systems.size()) system_name = world.map.systems[*system].name;
  announcements.push_back(
      Announcement{std::move(voice), std::string(key), feed::alert_text(key, name, system_name)});
}

}  // namespace qv
