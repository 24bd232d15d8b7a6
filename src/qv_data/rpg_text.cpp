// The requisition.cfg text form of the campaign record: ten "key=value" lines.
//
// Players edit the file by hand, so the reader takes what editors write: a byte-order mark,
// Windows line ends, spaces around keys and values, lines it does not know. A value that does
// not read costs only itself (it falls back to the new record's value, a bad list item is
// dropped) and every other line still counts. The reader says so, though: that line stood for
// Renown, a purchase or a best score the player had, and the next save writes the fallback in its
// place, so the file is kept aside whole before that save (rpg_file.cpp).
#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include "qv_data/rpg.h"
#include "qv_base/text.h"
#include "qv_math/parse_number.h"

namespace qv::rpg {

namespace {

// The record's white space is ASCII's: the game writes nothing else, and a value beside a
// no-break space or another Unicode space is named damaged (the file is kept aside before the
// next save) rather than guessed at.
std::string_view trim(std::string_view s) { return trim_space(s, is_ascii_space); }

// A count within T, by the one syntax of the game's files: an optional '+' and decimal digits,
// nothing around them. No sign of minus: a negative count is a damaged value, not a small one.
template <typename T>
std::optional<T> parse_exact(std::string_view s) {
  const std::optional<std::uint64_t> v = parse_uint(s, std::numeric_limits<T>::max());
  if (!v) return std::nullopt;
  return static_cast<T>(*v);
}

template <typename T>
std::optional<T> parse_trimmed(std::string_view s) {
  return parse_exact<T>(trim(s));
}

// Calls f on every ","-separated item, empty ones included ("" is one empty item).
template <typename F>
void for_each_item(std::string_view s, char sep, F&& f) {
  for (;;) {
    const auto at = s.find(sep);
    f(s.substr(0, at));
    if (at == std::string_view::npos) return;
    s.remove_prefix(at + 1);
  }
}

// Up to ranks.size() items, each a rank capped at 3 (0 when malformed); later ranks keep theirs.
// Whether every item was a number.
template <std::size_t N>
bool read_ranks(std::string_view value, std::array<std::uint8_t, N>& ranks) {
  std::size_t i = 0;
  bool good = true;
  for_each_item(value, ',', [&](std::string_view item) {
    const auto rank = parse_trimmed<std::uint8_t>(item);
    good &= rank.has_value();
    if (i < N) ranks[i++] = std::min(rank.value_or(0), kMaxRank);
  });
  return good;
}

// One flag per character, '1' meaning true, cut or filled with false to n entries. Characters,
// not bytes: a multi-byte UTF-8 character is one (false) entry. Whether every character, the
// ones past n included, was a '0' or a '1'.
bool read_flags(std::string_view value, std::size_t n, std::vector<bool>& flags) {
  flags.clear();
  bool good = true;
  for (char c : trim(value)) {
    good &= c == '0' || c == '1';
    if (flags.size() == n) continue;
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // continuation byte
    flags.push_back(c == '1');
  }
  flags.resize(n, false);
  return good;
}

// Calls f on every item of a list value, none for a blank one (an empty list). Whether f took
// every item.
template <typename F>
bool read_items(std::string_view value, F&& f) {
  if (trim(value).empty()) return true;
  bool good = true;
  for_each_item(value, ',', [&](std::string_view item) { good &= f(item); });
  return good;
}

// A choice item "key:value", both parts u8 with nothing around them but the item's own spaces.
bool read_choice(std::string_view item, Progress& p) {
  item = trim(item);
  const auto colon = item.find(':');
  if (colon == std::string_view::npos) return false;
  // Untrimmed on purpose: "12 : 0" is not a choice the game ever wrote.
  const auto k = parse_exact<std::uint8_t>(item.substr(0, colon));
  const auto v = parse_exact<std::uint8_t>(item.substr(colon + 1));
  if (!k || !v) return false;
  p.choices.emplace_back(*k, *v);
  return true;
}

template <typename T>
bool read_number(std::string_view value, T& field, T cap = std::numeric_limits<T>::max()) {
  const std::optional<T> v = parse_trimmed<T>(value);
  field = std::min(v.value_or(0), cap);
  return v.has_value();
}

enum class Line : std::uint8_t {
  other,    // no "=", or a key that is none of the record's
  good,     // one of the record's keys with a value that reads
  damaged,  // one of the record's keys whose value does not read; the fallback was taken
};

struct LineRead {
  Line kind = Line::other;
  std::string_view key;
};

LineRead read_line(std::string_view line, Progress& p) {
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  const std::string_view key = trim(line.substr(0, eq));
  const std::string_view value = line.substr(eq + 1);
  bool good = true;
  if (key == "renown") {
    good = read_number(value, p.renown);
  } else if (key == "spent") {
    good = read_number(value, p.spent);
  } else if (key == "level") {
    good = read_number(value, p.level, kMaxLevel);
  } else if (key == "upgrades") {
    good = read_ranks(value, p.upgrades);
  } else if (key == "powers") {
    good = read_ranks(value, p.powers);
  } else if (key == "squads") {
    good = read_flags(value, kSquadCount, p.squads);
  } else if (key == "squads_on") {
    good = read_flags(value, kSquadCount, p.squads_on);
  } else if (key == "powers_on") {
    std::vector<bool> flags;
    good = read_flags(value, kPowerSlots, flags);
    std::copy(flags.begin(), flags.end(), p.powers_on.begin());
  } else if (key == "best") {
    p.best.clear();
    good = read_items(value, [&](std::string_view item) {
      const auto v = parse_trimmed<std::uint32_t>(item);
      if (v) p.best.push_back(*v);
      return v.has_value();
    });
  } else if (key == "choices") {
    p.choices.clear();
    good = read_items(value, [&](std::string_view item) { return read_choice(item, p); });
  } else {
    return {};
  }
  return {good ? Line::good : Line::damaged, key};
}

struct TextRead {
  bool known = false;  // some line had one of the record's keys
  // The keys with a damaged line, in the order they were first found so.
  std::vector<std::string_view> damaged;
};

TextRead read_lines(std::string_view text, Progress& p) {
  TextRead r;
  for (const std::string_view line : split_lines(without_bom(text))) {
    const LineRead l = read_line(line, p);
    if (l.kind == Line::other) continue;
    r.known = true;
    // Named once, even where a later line of the key sets the value again: the file is not
    // as the game wrote it, and is kept aside before a save all the same.
    const bool named = std::find(r.damaged.begin(), r.damaged.end(), l.key) != r.damaged.end();
    if (l.kind == Line::damaged && !named) r.damaged.push_back(l.key);
  }
  return r;
}

// What a damaged line of the key reads as. List lines may hold any number of bad items, so
// theirs speak of every item that does not read.
std::string_view reads_as(std::string_view key) {
  if (key == "renown") return "read as 0 Renown";
  if (key == "spent") return "read as 0 Renown spent";
  if (key == "level") return "read as Easy";
  if (key == "upgrades") return "ranks that do not read count as 0";
  if (key == "powers") return "levels that do not read count as not bought";
  if (key == "best") return "scores that do not read are dropped";
  if (key == "choices") return "choices that do not read are dropped";
  return "flags that do not read count as off";  // squads, squads_on, powers_on
}

// "a damaged "renown" line (read as 0 Renown)", several joined by "," and a last "and".
std::string damage_of(const std::vector<std::string_view>& keys) {
  std::string out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += i + 1 == keys.size() ? " and " : ", ";
    fmt::format_to(std::back_inserter(out), "a damaged \"{}\" line ({})", keys[i],
                   reads_as(keys[i]));
  }
  return out;
}

}  // namespace

std::string save_progress(const Progress& p) {
  std::string out;
  auto o = std::back_inserter(out);
  const auto flags = [](const auto& list) {
    std::string s;
    for (bool b : list) s += b ? '1' : '0';
    return s;
  };
  const auto ranks = [](const auto& list) {
    std::string s;
    for (auto r : list)
      fmt::format_to(std::back_inserter(s), "{}{}", s.empty() ? "" : ",", unsigned{r});
    return s;
  };
  fmt::format_to(o, "renown={}\nspent={}\n", p.renown, p.spent);
  fmt::format_to(o, "upgrades={}\n", ranks(p.upgrades));
  fmt::format_to(o, "squads={}\nsquads_on={}\n", flags(p.squads), flags(p.squads_on));
  fmt::format_to(o, "powers={}\npowers_on={}\n", ranks(p.powers), flags(p.powers_on));
  fmt::format_to(o, "best={}\n", ranks(p.best));
  fmt::format_to(o, "choices=");
  for (std::size_t i = 0; i < p.choices.size(); ++i)
    fmt::format_to(o, "{}{}:{}", i ? "," : "", unsigned{p.choices[i].first},
                   unsigned{p.choices[i].second});
  fmt::format_to(o, "\nlevel={}\n", unsigned{p.level});
  return out;
}

Progress load_progress(std::string_view text) { return parse_progress(text).progress; }

ParsedProgress parse_progress(std::string_view text) {
  ParsedProgress parsed;
  const TextRead r = read_lines(text, parsed.progress);
  if (!r.damaged.empty()) {
    parsed.problem = damage_of(r.damaged);
  } else if (!r.known && !trim(without_bom(text)).empty()) {
    parsed.problem = "it is not a campaign record";
    parsed.rest_counts = false;
  }
  return parsed;
}

}  // namespace qv::rpg
