// Tests of the campaign record: its text form and file, purchases, toggles, results and scores.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "common/file_faults.h"
#include "qv_data/rpg.h"
#include "qv_base/set_aside.h"

namespace qv::rpg {
namespace {

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const std::string kNewRecordText =
    "renown=0\nspent=0\nupgrades=0,0,0,0,0,0\nsquads=00000\nsquads_on=00000\npowers=0,0,0,0\n"
    "powers_on=0000\nbest=\nchoices=\nlevel=0\n";

// A record with something in every field, within every range.
Progress full_record() {
  Progress p;
  p.renown = 1234;
  p.spent = 980;
  p.upgrades = {3, 0, 1, 2, 0, 3};
  p.squads = {true, false, true, true, false};
  p.squads_on = {true, false, false, true, false};
  p.powers = {1, 3, 0, 2};
  p.powers_on = {true, false, false, true};
  p.best = {256, 0, 181};
  p.choices = {{12, 0}, {30, 1}};
  p.level = 1;
  return p;
}

std::vector<bool> flags(std::string_view bits) {
  std::vector<bool> v;
  for (char c : bits) v.push_back(c == '1');
  return v;
}

// What every parse must give, whatever the text: the fixed-length lists at their lengths and
// every capped value within its range.
void expect_well_formed(const Progress& p, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(p.squads.size(), kSquadCount);
  EXPECT_EQ(p.squads_on.size(), kSquadCount);
  for (auto r : p.upgrades) EXPECT_LE(r, kMaxRank);
  for (auto r : p.powers) EXPECT_LE(r, kMaxRank);
  EXPECT_LE(p.level, kMaxLevel);
}

// --- text form ------------------------------------------------------------------------------

TEST(RpgText, NewRecordIsWrittenAsTenLines) {
  EXPECT_EQ(save_progress(Progress{}), kNewRecordText);
  EXPECT_EQ(save_progress(full_record()),
            "renown=1234\nspent=980\nupgrades=3,0,1,2,0,3\nsquads=10110\nsquads_on=10010\n"
            "powers=1,3,0,2\npowers_on=1001\nbest=256,0,181\nchoices=12:0,30:1\nlevel=1\n");
}

TEST(RpgText, RoundTripsEveryRecordWithinRange) {
  Progress extremes;
  extremes.renown = kU32Max;
  extremes.spent = kU32Max;
  extremes.upgrades.fill(3);
  extremes.squads.assign(kSquadCount, true);
  extremes.squads_on.assign(kSquadCount, true);
  extremes.powers.fill(3);
  extremes.powers_on.fill(true);
  extremes.best = {kU32Max, 0, 0, 7};
  extremes.choices = {{255, 255}, {0, 0}, {255, 1}};  // a repeated key from an edited file stays
  extremes.level = 2;

  Progress single = Progress{};
  single.best = {0};
  single.choices = {{1, 2}};

  for (const Progress& p : {Progress{}, full_record(), extremes, single}) {
    const std::string text = save_progress(p);
    SCOPED_TRACE(text);
    EXPECT_EQ(load_progress(text), p);
  }
}

struct ParseCase {
  const char* name;
  std::string text;
  std::function<void(Progress&)> expect;  // applied to a new record
};

TEST(RpgText, ParsesEachKeyByItsRules) {
  const std::vector<ParseCase> cases = {
      {"empty text", "", [](Progress&) {}},
      {"unknown keys and lines without =", "Renown=5\nrenown =\nfoo=1\nno equals here\n\n",
       [](Progress&) {}},
      {"level above 2", "level=7", [](Progress& p) { p.level = 2; }},
      {"level -1", "level=-1", [](Progress&) {}},
      {"level x", "level=x", [](Progress&) {}},
      {"level +2", "level=+2", [](Progress& p) { p.level = 2; }},
      {"level beyond u8", "level=300", [](Progress&) {}},
      {"lone plus", "level=+", [](Progress&) {}},
      {"padded key and value", " \tlevel \t=  1 ", [](Progress& p) { p.level = 1; }},
      {"values padded with every ASCII space", "renown=\v\f 5\t\r\r\nlevel=\t1\f",
       [](Progress& p) {
         p.renown = 5;
         p.level = 1;
       }},
      {"values beside Unicode spaces", "renown=\xC2\xA0" "5\nspent=7\xE3\x80\x80\nlevel=\xC2\x85" "1",
       [](Progress&) {}},
      {"renown with plus and zeros", "renown=+00042\nspent= 7", [](Progress& p) {
         p.renown = 42;
         p.spent = 7;
       }},
      {"renown beyond u32", "renown=4294967296\nspent=4294967295",
       [](Progress& p) { p.spent = kU32Max; }},
      {"later line overrides", "renown=5\nlevel=1\nrenown=x\nlevel=2",
       [](Progress& p) { p.level = 2; }},
      {"upgrades keep ranks without an item", "upgrades=1,1,1,1,1,1\nupgrades=9,x,1",
       [](Progress& p) { p.upgrades = {3, 0, 1, 1, 1, 1}; }},
      {"upgrades beyond six items", "upgrades=1,2,3,1,2,3,3,3",
       [](Progress& p) { p.upgrades = {1, 2, 3, 1, 2, 3}; }},
      {"empty upgrades is one bad item", "upgrades=2,2,2,2,2,2\nupgrades=",
       [](Progress& p) { p.upgrades = {0, 2, 2, 2, 2, 2}; }},
      {"powers capped, padded items", "powers= 2 ,5", [](Progress& p) { p.powers = {2, 3, 0, 0}; }},
      {"squads filled to five", "squads=11", [](Progress& p) { p.squads = flags("11000"); }},
      {"squads cut to five", "squads=1010101", [](Progress& p) { p.squads = flags("10101"); }},
      {"squads_on trimmed, other characters false", "squads_on= 1x1y1 ",
       [](Progress& p) { p.squads_on = flags("10101"); }},
      {"a multi-byte character is one flag", "squads=\xC3\xA9" "1",
       [](Progress& p) { p.squads = flags("01000"); }},
      {"powers_on filled and cut", "powers_on=1\npowers_on=0111111",
       [](Progress& p) { p.powers_on = {false, true, true, true}; }},
      {"best drops bad items", "best=5,,7,x", [](Progress& p) { p.best = {5, 7}; }},
      {"best items trimmed and range-checked", "best= 5 ,4294967295,4294967296,-1",
       [](Progress& p) { p.best = {5, kU32Max}; }},
      {"choices drop bad items", "choices=12:0,bad,30:1,7:300",
       [](Progress& p) { p.choices = {{12, 0}, {30, 1}}; }},
      {"choices items trimmed, their parts not", "choices= 1:2 ,3 :4,5: 6,+7:+8,9:,:9,1:2:3",
       [](Progress& p) { p.choices = {{1, 2}, {7, 8}}; }},
      {"later list line replaces", "best=1,2\nchoices=1:1\nbest=3\nchoices=",
       [](Progress& p) { p.best = {3}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Progress want;
    c.expect(want);
    EXPECT_EQ(load_progress(c.text), want);
  }
}

TEST(RpgText, AcceptsWhatEditorsWrite) {
  std::string crlf;
  for (char c : save_progress(full_record()))
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(load_progress(crlf), full_record());
  EXPECT_EQ(load_progress("\xEF\xBB\xBF" + crlf), full_record());  // a byte-order mark

  std::string unterminated = save_progress(full_record());
  unterminated.pop_back();
  EXPECT_EQ(load_progress(unterminated), full_record());
}

// What a file may hold and still be the player's record: everything the game writes, what
// editors add, and values the record caps.
TEST(RpgText, ParsesEveryTextTheGameOrAnEditorWrites) {
  const std::string full = save_progress(full_record());
  std::string crlf;
  for (char c : full) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Progress capped;
  capped.level = kMaxLevel;
  capped.upgrades[0] = kMaxRank;
  capped.squads = flags("11000");
  const std::pair<std::string, Progress> cases[] = {
      {full, full_record()},
      {kNewRecordText, Progress{}},
      {"", Progress{}},
      {"\xEF\xBB\xBF \r\n\n", Progress{}},
      {"\xEF\xBB\xBF" + crlf, full_record()},
      {"# notes\nfuture_key=1\n" + full + "no equals sign", full_record()},
      {"level=7\nupgrades=9\nsquads=11\nbest= \nchoices=", capped},
  };
  for (const auto& [text, want] : cases) {
    const ParsedProgress parsed = parse_progress(text);
    EXPECT_EQ(parsed.progress, want) << text;
    EXPECT_EQ(parsed.problem, "") << text;
  }
}

// A line of the record whose value does not read costs only itself: every other line of the
// file still counts. It stood for something the player had, though, so the text is not clean and
// the line is named. So is a text that is no record at all, which reads as a new record.
TEST(RpgText, ADamagedValueCostsOnlyItselfAndIsNamed) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"renown=12x", "renown"},
      {"renown=1,200", "renown"},
      {"renown=4294967296", "renown"},
      {"renown=-1", "renown"},
      {"renown=12\0"s, "renown"},
      {"renown=", "renown"},
      {"spent=1e3", "spent"},
      {"level=x", "level"},
      {"level=300", "level"},
      {"upgrades=1,x,2,0,0,0", "upgrades"},
      {"powers=1,,1,0", "powers"},
      {"squads=1x1", "squads"},
      {"squads_on=\xC3\xA9", "squads_on"},
      {"powers_on=2", "powers_on"},
      {"best=100,200,abc,400", "best"},
      {"best=100,", "best"},
      {"choices=1:2,3:x,5:6", "choices"},
      {"choices=1 : 2", "choices"},
      {"choices=1:300", "choices"},
  };
  const std::string good = save_progress(full_record());
  const auto lines_but = [](const std::string& text, const std::string& key) {
    std::vector<std::string> kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with(key + "=")) kept.push_back(line);
    }
    return kept;
  };
  for (const auto& [line, key] : cases) {
    // Wherever it stands, and whatever good lines surround it.
    for (const std::string& text : {line, good + line + "\n", line + "\n" + good}) {
      const ParsedProgress parsed = parse_progress(text);
      EXPECT_EQ(parsed.progress, load_progress(text)) << text;
      EXPECT_TRUE(parsed.problem.starts_with("a damaged \"" + key + "\" line (")) << text;
      EXPECT_TRUE(parsed.rest_counts);
    }
    const Progress p = parse_progress(good + line + "\n").progress;
    EXPECT_EQ(lines_but(save_progress(p), key), lines_but(good, key)) << line;
  }
  // Each damaged line is named once, with what it reads as.
  const std::pair<std::string, std::string> said[] = {
      {"renown=1,200", "a damaged \"renown\" line (read as 0 Renown)"},
      {"level=x\nlevel=y", "a damaged \"level\" line (read as Easy)"},
      {"best=100,x", "a damaged \"best\" line (scores that do not read are dropped)"},
      {"renown=x\nbest=1,y\nsquads=1z\nrenown=1",
       "a damaged \"renown\" line (read as 0 Renown), a damaged \"best\" line (scores that do not "
       "read are dropped) and a damaged \"squads\" line (flags that do not read count as off)"},
  };
  for (const auto& [text, words] : said) EXPECT_EQ(parse_progress(text).problem, words);
  for (const char* foreign : {"my campaign\nrenown: 500\n", "\x89PNG\r\n\x1a\n"}) {
    const ParsedProgress parsed = parse_progress(foreign);
    EXPECT_EQ(parsed.progress, Progress{});
    EXPECT_EQ(parsed.problem, "it is not a campaign record");
    EXPECT_FALSE(parsed.rest_counts);
  }
}

TEST(RpgText, EveryTruncationOfAFullFileParses) {
  const std::string text = save_progress(full_record());
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const Progress p = load_progress(text.substr(0, n));
    expect_well_formed(p, text.substr(0, n));
    // A cut right after a line break keeps every line before it intact.
    if (n > 0 && text[n - 1] == '\n') {
      EXPECT_EQ(save_progress(p).substr(0, n), text.substr(0, n));
    }
  }
  // Cutting inside the last line loses only the level.
  Progress no_level = full_record();
  no_level.level = 0;
  EXPECT_EQ(load_progress(text.substr(0, text.size() - 2)), no_level);  // ends "level="
}

TEST(RpgText, GarbageParsesToAWellFormedRecord) {
  // Hand-picked damage.
  const std::string long_number(5000, '9');
  Progress p = load_progress("renown=" + long_number + "\nbest=1," + long_number + ",2\nlevel=1\n");
  expect_well_formed(p, "long numbers");
  EXPECT_EQ(p.renown, 0u);
  EXPECT_EQ(p.best, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(p.level, 1);

  p = load_progress("=\n==\n=\n=renown=5\n");
  expect_well_formed(p, "lines of =");
  EXPECT_EQ(p, Progress{});

  using namespace std::string_literals;
  p = load_progress("level=1\0\nrenown=5\0\0\nspent\0=3\nsquads=1\0\x31\nbest=4\0,6\n"s);
  expect_well_formed(p, "embedded NULs");
  EXPECT_EQ(p.level, 0);
  EXPECT_EQ(p.renown, 0u);
  EXPECT_EQ(p.spent, 0u);
  EXPECT_EQ(p.squads, flags("10100"));
  EXPECT_EQ(p.best, (std::vector<std::uint32_t>{6}));

  // Random bytes, and random strings of the file's own tokens, which reach the parsers far
  // more often than bytes do.
  const std::vector<std::string> tokens = {"renown", "spent",  "upgrades", "squads", "squads_on",
                                           "powers", "powers_on", "best", "choices", "level",
                                           "=",      ",",      ":",        "0",      "1",
                                           "3",      "255",    "256",      "+",      "-",
                                           " ",      "\r",     "\n",       "\r\n",   "4294967296"};
  std::mt19937 rng(20240611);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int len = static_cast<int>(rng() % 120);
    for (int i = 0; i < len; ++i) {
      if (round % 2 == 0) text += static_cast<char>(rng() & 0xFF);
      else text += tokens[rng() % tokens.size()];
    }
    expect_well_formed(load_progress(text), "round " + std::to_string(round));
  }
}

// --- choices, results, difficulty, loadout ----------------------------------------------------

TEST(RpgRecord, SetChoiceReplacesInPlace) {
  Progress p;
  EXPECT_TRUE(set_choice(p, 12, 0));
  EXPECT_TRUE(set_choice(p, 30, 1));
  EXPECT_FALSE(set_choice(p, 12, 1));
  EXPECT_EQ(p.choices, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{12, 1}, {30, 1}}));
  EXPECT_EQ(choice(p, 12), std::uint8_t{1});
  EXPECT_EQ(choice(p, 7), std::nullopt);

  p.choices = {{5, 1}, {5, 2}};  // repeated in an edited file: the first entry counts
  EXPECT_EQ(choice(p, 5), std::uint8_t{1});
  EXPECT_FALSE(set_choice(p, 5, 9));
  EXPECT_EQ(p.choices, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{5, 9}, {5, 2}}));
}

TEST(RpgRecord, RecordResultExtendsBestAndKeepsTheHighest) {
  Progress p;
  p.renown = 10;
  record_result(p, 4, MissionScore{.gained = 256, .total = 256});
  EXPECT_EQ(p.best, (std::vector<std::uint32_t>{0, 0, 0, 0, 256}));
  EXPECT_EQ(p.renown, 266u);

  record_result(p, 4, MissionScore{.gained = 0, .total = 181});
  record_result(p, 1, MissionScore{.gained = 5, .total = 5});
  EXPECT_EQ(p.best, (std::vector<std::uint32_t>{0, 5, 0, 0, 256}));
  EXPECT_EQ(p.renown, 271u);

  p.renown = kU32Max - 3;
  record_result(p, 0, MissionScore{.gained = 100, .total = 100});
  EXPECT_EQ(p.renown, kU32Max);
}

TEST(RpgRecord, DifficultyReadsLevelsAboveTwoAsHard) {
  const std::pair<std::uint8_t, std::uint32_t> cases[] = {{0, 55}, {1, 80}, {2, 100}, {7, 100}};
  for (auto [level, percent] : cases) {
    Progress p;
    p.level = level;
    EXPECT_EQ(difficulty_percent(p), percent) << int{level};
  }
}

TEST(RpgRecord, LoadoutGrantsOnlyWhatIsBothOwnedAndTaken) {
  Progress p;
  p.upgrades = {1, 2, 3, 0, 1, 2};
  p.powers = {2, 0, 3, 1};
  p.powers_on = {true, true, true, false};  // slot 1 is on but never bought
  p.squads = flags("11001");
  p.squads_on = flags("10111");  // squads 2 and 3 are on but not recruited
  const Loadout l = loadout(p);
  EXPECT_EQ(l.tech, (std::array<std::uint8_t, 7>{1, 2, 3, 0, 1, 2, 0}));
  EXPECT_EQ(l.powers, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0, 1}, {2, 2}}));
  ASSERT_EQ(l.squads.size(), 2u);
  EXPECT_EQ(l.squads[0].count, 4u);
  EXPECT_EQ(l.squads[0].category, static_cast<std::uint8_t>(UnitCategory::Light));
  EXPECT_EQ(l.squads[0].kills, 6);
  EXPECT_EQ(l.squads[1].count, 2u);
  EXPECT_EQ(l.squads[1].category, static_cast<std::uint8_t>(UnitCategory::Builder));
  EXPECT_EQ(l.squads[1].kills, 0);
}

// --- refund, toggles, purchases ----------------------------------------------------------------

TEST(RpgRecord, RefundKeepsOnlyTheStoryGrantedSquadron) {
  const std::pair<const char*, std::vector<std::pair<std::uint8_t, std::uint8_t>>> cases[] = {
      {"choice 12 is 0", {{30, 1}, {12, 0}}},
      {"choice 12 is 1", {{12, 1}}},
      {"no choice 12", {{11, 0}}},
  };
  for (const auto& [name, choices] : cases) {
    SCOPED_TRACE(name);
    Progress p = full_record();
    p.choices = choices;
    refund_all(p);
    Progress want;
    want.renown = 1234 + 980;
    want.choices = choices;
    want.best = full_record().best;
    want.level = full_record().level;
    want.squads[kWaterDetailSquad] = choice(p, kWaterDetailChoice) == std::uint8_t{0};
    EXPECT_EQ(p, want);
  }
  EXPECT_TRUE(kSquads[kWaterDetailSquad].name == "Water Detail");

  Progress p;
  p.renown = kU32Max - 10;
  p.spent = 500;
  refund_all(p);
  EXPECT_EQ(p.renown, kU32Max);
  EXPECT_EQ(p.spent, 0u);
}

TEST(RpgRecord, PowerTogglesHonourTheActiveLimit) {
  // (n, how many of four bought powers end up equipped)
  const std::pair<std::uint64_t, std::size_t> limits[] = {{0, 1}, {1, 2}, {5, 2}, {6, 3}, {100, 3}};
  for (auto [n, limit] : limits) {
    SCOPED_TRACE(n);
    Progress p;
    p.powers = {1, 2, 3, 1};
    for (std::size_t slot = 0; slot < kPowerSlots; ++slot)
      EXPECT_EQ(toggle_power(p, slot, n), slot < limit);
    EXPECT_EQ(std::count(p.powers_on.begin(), p.powers_on.end(), true), std::ptrdiff_t(limit));
    // Unequipping always works and frees a place.
    EXPECT_TRUE(toggle_power(p, 0, n));
    EXPECT_FALSE(p.powers_on[0]);
    EXPECT_TRUE(toggle_power(p, kPowerSlots - 1, n));
  }

  Progress p;
  p.powers = {0, 1, 0, 0};
  const Progress before = p;
  EXPECT_FALSE(toggle_power(p, 0, 6));  // not bought
  EXPECT_FALSE(toggle_power(p, 4, 6));
  EXPECT_FALSE(toggle_power(p, std::numeric_limits<std::size_t>::max(), 6));
  EXPECT_EQ(p, before);
}

TEST(RpgRecord, SquadTogglesHonourTheActiveLimit) {
  const std::pair<std::uint64_t, std::size_t> limits[] = {{0, 1}, {1, 1}, {2, 2}, {9, 2}, {10, 3}};
  for (auto [n, limit] : limits) {
    SCOPED_TRACE(n);
    Progress p;
    p.squads.assign(kSquadCount, true);
    for (std::size_t i = 0; i < kSquadCount; ++i) EXPECT_EQ(toggle_squad(p, i, n), i < limit);
    EXPECT_EQ(std::count(p.squads_on.begin(), p.squads_on.end(), true), std::ptrdiff_t(limit));
    EXPECT_TRUE(toggle_squad(p, 0, n));
    EXPECT_FALSE(p.squads_on[0]);
  }

  Progress p;
  p.squads = flags("01000");
  const Progress before = p;
  EXPECT_FALSE(toggle_squad(p, 0, 10));  // not recruited
  EXPECT_FALSE(toggle_squad(p, 5, 10));
  EXPECT_EQ(p, before);
  p.squads.resize(2);  // a record built in code with a short list: no read past its end
  p.squads_on.resize(2);
  EXPECT_FALSE(toggle_squad(p, 3, 10));
}

TEST(RpgRecord, PurchasesPayTheNextRanksPrice) {
  Progress p;
  p.renown = 150 + 300 + 500 + 100;
  EXPECT_TRUE(buy_upgrade(p, 2));
  EXPECT_TRUE(buy_upgrade(p, 2));
  EXPECT_TRUE(buy_upgrade(p, 2));
  EXPECT_FALSE(buy_upgrade(p, 2));  // rank 3 is the top
  EXPECT_EQ(p.upgrades[2], 3);
  EXPECT_EQ(p.renown, 100u);
  EXPECT_EQ(p.spent, 950u);
  EXPECT_FALSE(buy_upgrade(p, 0));  // 150 > 100
  EXPECT_EQ(p.upgrades[0], 0);

  p = Progress{};
  p.renown = 250 + 200 + 300;
  EXPECT_TRUE(improve_power(p, 1));
  EXPECT_EQ(p.renown, 500u);
  EXPECT_TRUE(improve_power(p, 1));
  EXPECT_EQ(p.renown, 300u);  // the second level is the cheap one
  EXPECT_TRUE(improve_power(p, 1));
  EXPECT_FALSE(improve_power(p, 1));
  EXPECT_EQ(p.powers[1], 3);
  EXPECT_EQ(p.renown, 0u);
  EXPECT_EQ(p.spent, 750u);

  p = Progress{};
  p.renown = 400;
  EXPECT_TRUE(recruit_squad(p, 2));
  EXPECT_FALSE(recruit_squad(p, 2));  // already recruited
  EXPECT_FALSE(recruit_squad(p, 0));  // 200 > 0
  EXPECT_EQ(p.squads, flags("00100"));
  EXPECT_EQ(p.spent, 400u);

  // Out of range changes nothing.
  p.renown = 10000;
  const Progress before = p;
  EXPECT_FALSE(buy_upgrade(p, kUpgradeLines));
  EXPECT_FALSE(improve_power(p, kPowerSlots));
  EXPECT_FALSE(recruit_squad(p, kSquadCount));
  EXPECT_EQ(p, before);

  // A spent counter at the top of an edited file stays there.
  p.spent = kU32Max - 1;
  EXPECT_TRUE(buy_upgrade(p, 0));
  EXPECT_EQ(p.spent, kU32Max);
}

// --- scores ----------------------------------------------------------------------------------

TEST(RpgScore, WorkedExamples) {
  // Mission 3, one optional objective, 1000 s of a 1080 s par, 100 lost against 400 destroyed,
  // no previous best, 500 Renown earned.
  EXPECT_EQ(mission_score(3, 1, 1000, 1080, 100.0f, 400.0f, 0, 500),
            (MissionScore{.base = 106, .objectives = 50, .speed = 50, .losses = 50, .catch_up = 0,
                          .gained = 256, .total = 256}));
  // Mission 10, nothing destroyed or lost, 1800 s of a 1500 s par, far behind on Renown, a
  // previous best above the new total.
  EXPECT_EQ(mission_score(10, 0, 1800, 1500, 0.0f, 0.0f, 200, 0),
            (MissionScore{.base = 120, .objectives = 0, .speed = 25, .losses = 0, .catch_up = 36,
                          .gained = 0, .total = 181, .previous = 200}));
}

TEST(RpgScore, SpeedBoundaries) {
  constexpr std::uint64_t kBig = std::uint64_t{1} << 63;
  const std::tuple<std::uint64_t, std::uint64_t, std::uint32_t> cases[] = {
      {1080, 1080, 50}, {1081, 1080, 25}, {1620, 1080, 25}, {1621, 1080, 0},
      {1501, 1001, 25},  // 3 x 1001 / 2 = 1501.5, rounded down
      {1502, 1001, 0},   {0, 0, 50}, {1, 0, 0},
      {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max(), 50},
      {kBig + kBig / 2, kBig, 25},  // 3 x par does not fit in 64 bits
      {kBig + kBig / 2 + 1, kBig, 0},
  };
  for (auto [elapsed, par, speed] : cases)
    EXPECT_EQ(mission_score(0, 0, elapsed, par, 0, 1, 0, 0).speed, speed)
        << elapsed << " of " << par;
}

TEST(RpgScore, LossRatioBoundariesAndNonNumbers) {
  const std::tuple<float, float, std::uint32_t> cases[] = {
      {49.0f, 100.0f, 50},  {50.0f, 100.0f, 25},  {99.0f, 100.0f, 25}, {100.0f, 100.0f, 0},
      {0.0f, 0.0f, 0},      {500.0f, 0.0f, 0},    {5.0f, -1.0f, 0},    // nothing destroyed: 1.0
      {kNaN, 100.0f, 0},    {10.0f, kNaN, 0},     {kInf, kInf, 0},     {kInf, 1.0f, 0},
      {1.0f, kInf, 50},     {1.0f, 1e-45f, 0},    // a denormal divisor overflows to infinity
  };
  for (auto [lost, destroyed, losses] : cases)
    EXPECT_EQ(mission_score(0, 0, 0, 0, lost, destroyed, 0, 0).losses, losses)
        << lost << " / " << destroyed;
}

TEST(RpgScore, CatchUpAndSumsNeverWrap) {
  // Catch-up needs earned + 300 strictly below 200 per mission.
  // Mission 4: base 108 and speed 50 make 158; the curve is 800.
  EXPECT_EQ(mission_score(4, 0, 0, 0, 0, 0, 0, 500).catch_up, 0u);
  const MissionScore behind = mission_score(4, 0, 0, 0, 0, 0, 0, 499);
  EXPECT_EQ(behind.catch_up, 39u);
  EXPECT_EQ(behind.total, 197u);

  // Absurd inputs from an edited record: totals stop at the top, nothing wraps.
  const MissionScore s =
      mission_score(std::numeric_limits<std::uint64_t>::max(), kU32Max, 0, 0, 0, 1, 0, kU32Max);
  EXPECT_EQ(s.base, 220u);
  EXPECT_EQ(s.objectives, kU32Max);
  EXPECT_EQ(s.catch_up, kU32Max / 4);  // the mission's Renown curve is beyond any u32
  EXPECT_EQ(s.total, kU32Max);
  EXPECT_EQ(s.gained, kU32Max);
  EXPECT_EQ(mission_score(0, 0, 0, 0, 0, 1, kU32Max, 0).gained, 0u);
}

// --- the file ----------------------------------------------------------------------------------

// A record of the test's own, as if read from a clean file.
bool write(const std::filesystem::path& path, const Progress& p) {
  ProgressFile record{p, {}};
  return write_progress_file(path, record).ok();
}

class RpgFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qv_rpg_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_;
};

TEST_F(RpgFile, WritesThroughATemporaryAndReadsBack) {
  const auto path = dir_ / "requisition.cfg";
  EXPECT_EQ(read_progress_file(path).progress, Progress{});  // a missing file is a new campaign
  EXPECT_TRUE(read_progress_file(path).reading.clean());

  std::ofstream(path) << "renown=5\n";
  // A link planted where a temporary file might go is never written through.
  std::ofstream(dir_ / "victim") << "precious";
  std::filesystem::create_symlink(dir_ / "victim", dir_ / "requisition.cfg.tmp");
  ASSERT_TRUE(write(path, full_record()));
  EXPECT_EQ(slurp(path), save_progress(full_record()));
  EXPECT_EQ(slurp(dir_ / "victim"), "precious");
  EXPECT_EQ(read_progress_file(path).progress, full_record());
}

TEST_F(RpgFile, AFailedWriteLeavesTheOldRecord) {
  const auto path = dir_ / "requisition.cfg";
  ASSERT_TRUE(write(path, Progress{}));
  {
    test::FileSizeLimit disk_full(16);
    EXPECT_FALSE(write(path, full_record()));
  }
  EXPECT_EQ(slurp(path), kNewRecordText);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);

  EXPECT_FALSE(write(dir_ / "no such folder" / "requisition.cfg", full_record()));
}

std::size_t entries(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A damaged value costs only itself in play, and reading moves nothing. The first save over the
// file keeps its bytes aside; later saves find the clean record that save wrote and keep nothing
// more. What counts is the file as it is when the save comes, not as it was read.
TEST_F(RpgFile, ADamagedFileStaysUntilASaveAndIsKeptAsideOnce) {
  const auto path = dir_ / "requisition.cfg";
  const std::string mine =
      "renown=1,200\nspent=300\nupgrades=1,2\nsquads=1\nsquads_on=1\nbest=100,200\nlevel=1\n";
  test::spill(path, mine);
  const ProgressFile read = read_progress_file(path);
  Progress want;
  want.spent = 300;
  want.upgrades = {1, 2, 0, 0, 0, 0};
  want.squads = flags("10000");
  want.squads_on = flags("10000");
  want.best = {100, 200};
  want.level = 1;
  EXPECT_EQ(read.progress, want);
  EXPECT_FALSE(read.reading.clean());
  EXPECT_EQ(slurp(path), mine);
  EXPECT_EQ(entries(dir_), 1u);
  EXPECT_TRUE(files::set_aside_in(dir_).empty()) << "nothing to tell before a save";

  ProgressFile record = read;
  ASSERT_TRUE(write_progress_file(path, record));
  EXPECT_EQ(slurp(dir_ / "requisition.cfg.unusable"), mine);
  EXPECT_EQ(read_progress_file(path).progress, want);
  EXPECT_TRUE(read_progress_file(path).reading.clean());
  ASSERT_TRUE(write(path, full_record()));
  EXPECT_EQ(entries(dir_), 2u) << "kept once";

  // Damaged by hand after it was read: the save looks again and keeps that too.
  test::spill(path, "renown=12x\n");
  ASSERT_TRUE(write(path, full_record()));
  EXPECT_EQ(slurp(dir_ / "requisition.cfg.unusable.1"), "renown=12x\n");
  EXPECT_EQ(slurp(dir_ / "requisition.cfg.unusable"), mine);

  // Mended by hand after it was read: nothing to keep, and the record read from the damaged file
  // is not written over what the player mended. A record read since writes as ever.
  test::spill(path, mine);
  ProgressFile stale = read_progress_file(path);
  EXPECT_FALSE(stale.reading.clean());
  test::spill(path, "renown=5\n");
  EXPECT_FALSE(write_progress_file(path, stale));
  EXPECT_EQ(slurp(path), "renown=5\n");
  ASSERT_TRUE(write(path, full_record()));
  EXPECT_EQ(entries(dir_), 3u);
  EXPECT_EQ(slurp(path), save_progress(full_record()));
}

// A file that is there but no record at all (too large, not a record, junk, not a file) reads
// as a new campaign and stays where it is; the save that would replace it moves it
// aside whole, under a name that replaces nothing, and the new record saves as any other.
TEST_F(RpgFile, AFileThatIsNoRecordIsKeptAsideByTheSaveThatReplacesIt) {
  const auto path = dir_ / "requisition.cfg";
  const std::string progress = save_progress(full_record());
  const std::string texts[] = {
      progress + std::string(1 << 20, '\n'),         // far too large
      "my campaign: renown 500\n",                  // no record at all
      std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10),  // binary junk
  };
  const auto kept = [&](std::size_t n) {
    return dir_ / (n == 0 ? std::string("requisition.cfg.unusable")
                          : "requisition.cfg.unusable." + std::to_string(n));
  };
  const auto read_in_place = [&](const std::string& what) {
    SCOPED_TRACE(what);
    const std::size_t before = entries(dir_);
    const ProgressFile read = read_progress_file(path);
    EXPECT_EQ(read.progress, Progress{});
    EXPECT_FALSE(read.reading.clean());
    EXPECT_EQ(entries(dir_), before);
    EXPECT_TRUE(std::filesystem::exists(path));
  };
  for (std::size_t n = 0; n < std::size(texts); ++n) {
    test::spill(path, texts[n]);
    read_in_place(std::to_string(n));
    EXPECT_EQ(slurp(path), texts[n]);
    ASSERT_TRUE(write(path, full_record())) << n;
    EXPECT_EQ(read_progress_file(path).progress, full_record()) << n;
    for (std::size_t m = 0; m <= n; ++m) EXPECT_EQ(slurp(kept(m)), texts[m]) << m;
  }
  {
    // A file this process may not open is there and holds what it holds, most likely the
    // player's record: a failed reading, neither written over nor moved aside.
    test::UnreadableFile locked(path);
    const ProgressFile refused = read_progress_file(path);
    EXPECT_TRUE(refused.reading.failed());
    EXPECT_EQ(refused.reading.problem, "Permission denied");
    EXPECT_FALSE(write(path, full_record()));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(kept(3)));
  }
  EXPECT_EQ(slurp(path), progress);
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  read_in_place("a folder");
  ASSERT_TRUE(write(path, full_record()));
  EXPECT_TRUE(std::filesystem::is_directory(kept(3)));

  // What the screens are told: the latest of them, in the player's words.
  const std::vector<files::SetAside> noted = files::set_aside_in(dir_);
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_EQ(noted[0].kept, kept(3));
  EXPECT_EQ(noted[0].problem, "it is not a file");
}

// In a folder the game may not change, nothing is written over a damaged file and nothing is kept
// aside: the save says why it failed. Once the folder lets it, the save keeps the file aside.
TEST_F(RpgFile, AFileInAFolderThatCannotChangeIsNeverWrittenOver) {
  const auto folder = dir_ / "game";
  std::filesystem::create_directory(folder);
  const auto path = folder / "requisition.cfg";
  test::spill(path, "renown=12x\n");
  {
    test::ReadOnlyFolder locked(folder);
    EXPECT_FALSE(read_progress_file(path).reading.clean());
    ProgressFile record{full_record(), {}};
    const files::WriteResult refused = write_progress_file(path, record);
    EXPECT_EQ(files::why_not_written(path, refused),
              "requisition.cfg could not be written (Permission denied)");
    EXPECT_TRUE(files::set_aside_in(folder).empty()) << "nothing kept, nothing stuck";
  }
  EXPECT_EQ(slurp(path), "renown=12x\n");
  EXPECT_EQ(entries(folder), 1u);

  ASSERT_TRUE(write(path, full_record()));
  EXPECT_EQ(slurp(folder / "requisition.cfg.unusable"), "renown=12x\n");
  const std::vector<files::SetAside> noted = files::set_aside_in(folder);
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_EQ(noted[0].kept, folder / "requisition.cfg.unusable");
  EXPECT_EQ(noted[0].problem, "a damaged \"renown\" line (read as 0 Renown)");
}

// A reading the system failed (here out of descriptors, as EMFILE gives) holds a new record, not
// the player's: nothing is written from it, though the file reads well again by the time of the
// save. The next reading that works saves as ever.
TEST_F(RpgFile, NothingIsSavedFromAReadingTheSystemFailed) {
  const auto path = dir_ / "requisition.cfg";
  const std::string mine = save_progress(full_record());
  test::spill(path, mine);
  ProgressFile failed;
  {
    test::OutOfDescriptors exhausted;
    failed = read_progress_file(path);
  }
  EXPECT_TRUE(failed.reading.failed());
  EXPECT_EQ(failed.reading.problem, "Too many open files");
  EXPECT_EQ(failed.progress, Progress{});
  failed.progress.renown = 7;
  EXPECT_FALSE(write_progress_file(path, failed));
  EXPECT_EQ(slurp(path), mine);
  EXPECT_EQ(entries(dir_), 1u);
  EXPECT_TRUE(files::set_aside_in(dir_).empty());

  ProgressFile again = read_progress_file(path);
  EXPECT_EQ(again.progress, full_record());
  again.progress.renown = 7;
  ASSERT_TRUE(write_progress_file(path, again));
  EXPECT_EQ(read_progress_file(path).progress.renown, 7u);
}

}  // namespace
}  // namespace qv::rpg
