// The requisition.cfg text form of the campaign record: ten "key=value" lines.
//
// The reader is lenient because players edit the file by hand: it starts from the new record and
// lets each well-formed line change it, so a damaged line costs only its own values. A line it
// cannot use is skipped rather than reported; there is nobody to report to between screens. An
// editor's byte-order mark and Windows line ends are taken as they come.
#include <fmt/format.h>

#include <iterator>
#include <limits>

#include "qv_data/rpg.h"
#include "qv_math/text.h"

namespace qv::rpg {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// An optional '+' and at least one decimal digit, nothing else, within T. No sign of minus: a
// negative count is a damaged value, not a small one.
template <typename T>
std::optional<T> parse_exact(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<T>::max();
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > kMax) return std::nullopt;  // checked every digit, so v * 10 never overflows
  }
  return static_cast<T>(v);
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
template <std::size_t N>
void read_ranks(std::string_view value, std::array<std::uint8_t, N>& ranks) {
  std::size_t i = 0;
  for_each_item(value, ',', [&](std::string_view item) {
    if (i < N) ranks[i++] = std::min(parse_trimmed<std::uint8_t>(item).value_or(0), kMaxRank);
  });
}

// One flag per character, '1' meaning true, cut or filled with false to n entries. Characters,
// not bytes: a multi-byte UTF-8 character is one (false) entry.
std::vector<bool> read_flags(std::string_view value, std::size_t n) {
  std::vector<bool> flags;
  for (char c : trim(value)) {
    if (flags.size() == n) break;
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // continuation byte
    flags.push_back(c == '1');
  }
  flags.resize(n, false);
  return flags;
}

// Whether the line has one of the record's keys (its value may still be damaged).
bool read_line(std::string_view line, Progress& p) {
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  const std::string_view key = trim(line.substr(0, eq));
  const std::string_view value = line.substr(eq + 1);
  if (key == "renown") {
    p.renown = parse_trimmed<std::uint32_t>(value).value_or(0);
  } else if (key == "spent") {
    p.spent = parse_trimmed<std::uint32_t>(value).value_or(0);
  } else if (key == "level") {
    p.level = std::min(parse_trimmed<std::uint8_t>(value).value_or(0), kMaxLevel);
  } else if (key == "upgrades") {
    read_ranks(value, p.upgrades);
  } else if (key == "powers") {
    read_ranks(value, p.powers);
  } else if (key == "squads") {
    p.squads = read_flags(value, kSquadCount);
  } else if (key == "squads_on") {
    p.squads_on = read_flags(value, kSquadCount);
  } else if (key == "powers_on") {
    const auto flags = read_flags(value, kPowerSlots);
    std::copy(flags.begin(), flags.end(), p.powers_on.begin());
  } else if (key == "best") {
    p.best.clear();
    for_each_item(value, ',', [&](std::string_view item) {
      if (auto v = parse_trimmed<std::uint32_t>(item)) p.best.push_back(*v);
    });
  } else if (key == "choices") {
    p.choices.clear();
    for_each_item(value, ',', [&](std::string_view item) {
      item = trim(item);
      const auto colon = item.find(':');
      if (colon == std::string_view::npos) return;
      // Untrimmed on purpose: "12 : 0" is not a choice the game ever wrote.
      const auto k = parse_exact<std::uint8_t>(item.substr(0, colon));
      const auto v = parse_exact<std::uint8_t>(item.substr(colon + 1));
      if (k && v) p.choices.emplace_back(*k, *v);
    });
  } else {
    return false;
  }
  return true;
}

// Reads every line into `p`; whether any of them had one of the record's keys.
bool read_lines(std::string_view text, Progress& p) {
  bool known = false;
  for (const std::string_view line : split_lines(without_bom(text))) known |= read_line(line, p);
  return known;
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

Progress load_progress(std::string_view text) {
  Progress p;
  read_lines(text, p);
  return p;
}

std::optional<Progress> parse_progress(std::string_view text) {
  Progress p;
  if (read_lines(text, p)) return p;
  if (trim(without_bom(text)).empty()) return p;
  return std::nullopt;
}

}  // namespace qv::rpg
