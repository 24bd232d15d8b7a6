// Saved games and replays: the .qvr byte layout, the reader's refusals of damaged records
// (including every truncation and a seeded fuzz run), the list label and the files on disk.
#include "common/cjk_text.h"
#include "common/file_faults.h"
#include "common/scratch_dir.h"
#include "qv_game/session/record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include <fmt/format.h>

#include "qv_net/codec.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Command command(std::uint8_t player, std::vector<EntityId> units, CommandKind kind) {
  Command c;
  c.player = player;
  c.units = std::move(units);
  c.kind = std::move(kind);
  return c;
}

// A log with a spread of command kinds, payload widths and empty unit lists.
std::vector<TickCommands> sample_log() {
  return {
      {3,
       {command(0, {{4, 1}, {5, 1}},
                cmd::Move{true, false, 1, Fixed::from_int(-1200), Fixed::from_raw(77)})}},
      {4,
       {command(0, {}, cmd::Research{2}),
        command(1, {{9, 2}},
                cmd::Build{true, 3, 7, false, 41, 0, Fixed::from_int(5), Fixed::from_int(-5)}),
        command(2, {{11, 0}}, cmd::SetGroupHull{6, -40})}},
      {250,
       {command(0, {{12, 3}}, cmd::Attack{true, {13, 4}}),
        command(0, {}, cmd::Power{1, 2, Fixed{}, Fixed::from_int(9)})}},
      {1999, {command(3, {{1, 1}, {2, 1}, {3, 1}}, cmd::Stop{})}},
  };
}

GameRecord skirmish_record() {
  GameRecord r;
  r.label = "Skirmish";
  r.setup = SkirmishSetup{{{2, 0}, {6, 3}}, {{1, 4}}, 0xDEADBEEF12345678ULL, 4, 5};
  r.log = sample_log();
  r.ticks = 2400;
  return r;
}

SkirmishSetup& skirmish(GameRecord& r) { return std::get<SkirmishSetup>(r.setup); }

GameRecord campaign_record() {
  GameRecord r;
  r.label = "Operation K\xC3\xA4rnten";  // two-byte characters survive the trip
  r.setup = CampaignSetup{12, "renown=40\nlevel=1\nchoices=3:1\n"};
  r.log = {{0, {command(0, {{1, 1}}, cmd::Hold{})}}};
  r.ticks = 1;
  return r;
}

Bytes le(std::uint64_t v, int bytes) {
  Bytes out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(RecordBytes, SkirmishWithoutLogLayout) {
  GameRecord r;
  r.label = "Hi";
  r.setup = SkirmishSetup{{{2, 0}, {6, 3}}, {{1, 4}}, 0x0102030405060708ULL, 12, 5};
  r.ticks = 75000;
  const Bytes expected = cat({
      {0x32, 0x52, 0x56, 0x51},  // magic
      {2, 0, 'H', 'i'},          // label
      {1, 5},                    // skirmish, faction
      {2, 2, 0, 6, 3},           // opponents
      {1, 1, 4},                 // ally seats
      {12, 0},                   // systems
      {8, 7, 6, 5, 4, 3, 2, 1},  // seed
      le(75000, 8),              // ticks
      {0, 0, 0, 0},              // no entries
  });
  EXPECT_EQ(record::encode(r), expected);
  EXPECT_EQ(record::decode(expected), r);
}

TEST(RecordBytes, CampaignAndLogEntryLayout) {
  const GameRecord r = campaign_record();
  const std::string& requisition = std::get<CampaignSetup>(r.setup).requisition;
  Bytes cmd;
  codec::encode_command(cmd, r.log[0].commands[0]);
  const Bytes expected = cat({
      {0x32, 0x52, 0x56, 0x51},
      le(r.label.size(), 2),
      Bytes(r.label.begin(), r.label.end()),
      {0},      // campaign
      {12, 0},  // mission
      le(requisition.size(), 2),
      Bytes(requisition.begin(), requisition.end()),
      le(1, 8),  // ticks
      le(1, 4),  // one entry
      le(0, 8),  // at tick 0
      {1, 0},    // one command
      cmd,
  });
  EXPECT_EQ(record::encode(r), expected);
}

TEST(RecordBytes, EncodeOfDecodeGivesTheSameBytes) {
  GameRecord empty_label = skirmish_record();
  empty_label.label.clear();
  empty_label.log.clear();
  for (const GameRecord& r : {skirmish_record(), campaign_record(), empty_label}) {
    const Bytes bytes = record::encode(r);
    const auto back = record::decode(bytes);
    ASSERT_TRUE(back) << r.label;
    EXPECT_EQ(*back, r);
    EXPECT_EQ(record::encode(*back), bytes);
  }
}

// What the reader forgives: stray values it maps to the nearest meaning, and trailing bytes.
TEST(RecordBytes, LenientReads) {
  GameRecord r = skirmish_record();
  std::get<SkirmishSetup>(r.setup).opponents = {{0, 7}, {1, 5}, {2, 4}};
  std::get<SkirmishSetup>(r.setup).ally_seats = {{3, 255}};
  const auto back = record::decode(record::encode(r));
  ASSERT_TRUE(back);
  const auto& s = std::get<SkirmishSetup>(back->setup);
  EXPECT_EQ(s.opponents, (std::vector<SeatChoice>{{0, 1}, {1, 1}, {2, 4}}));
  EXPECT_EQ(s.ally_seats, (std::vector<SeatChoice>{{3, 1}}));

  Bytes bytes = record::encode(skirmish_record());
  bytes.insert(bytes.end(), {0xFF, 0x00, 0x13});
  EXPECT_EQ(record::decode(bytes), skirmish_record());

  bytes = record::encode(skirmish_record());
  const std::size_t kind_at = 4 + 2 + skirmish_record().label.size();
  ASSERT_EQ(bytes[kind_at], 1);
  bytes[kind_at] = 0x9C;  // any non-zero kind is a skirmish
  EXPECT_EQ(record::decode(bytes), skirmish_record());

  GameRecord bad_text = campaign_record();
  bad_text.label =
      "a\xFF"
      "b";
  EXPECT_EQ(record::decode(record::encode(bad_text))->label,
            "a\xEF\xBF\xBD"
            "b");
}

TEST(RecordBytes, LongTextsAreCutAtACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t kept;
  };
  const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
  const Case cases[] = {
      {std::string(1200, 'x'), 1000},
      {std::string(1000, 'x'), 1000},
      {std::string(999, 'x') + e_acute, 999},
      {std::string(998, 'x') + euro, 998},
      {std::string(998, 'x') + e_acute + "y", 1000},
      {std::string(997, 'x') + clef, 997},
      {std::string(999, 'x') + clef, 999},
      {std::string(1100, '\x80'), 1000},  // not UTF-8 at all: cut by bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(record::cut_text(c.text, 1000), std::string_view(c.text).substr(0, c.kept));
    GameRecord r = campaign_record();
    r.label = c.text;
    std::get<CampaignSetup>(r.setup).requisition = c.text;
    const Bytes bytes = record::encode(r);
    const std::size_t label_bytes = bytes[4] | bytes[5] << 8;
    EXPECT_EQ(label_bytes, c.kept);
    const auto back = record::decode(bytes);
    ASSERT_TRUE(back);
    if (c.text[0] == 'x') {
      EXPECT_EQ(back->label, c.text.substr(0, c.kept));
      EXPECT_EQ(std::get<CampaignSetup>(back->setup).requisition, c.text.substr(0, c.kept));
    }
  }
}

// A label is read as the writer would have cut it: a file from elsewhere may hold up to 65,535
// bytes there, and the replay list drew all of them every frame.
TEST(RecordBytes, LabelsLongerThanTheWriterMakesAreCutWhenRead) {
  const std::string cjk = qv::test::three_byte_characters(0x4E00, 21845);  // 65,535 bytes
  const struct {
    std::string label;  // as stored
    std::string read;
  } cases[] = {
      {cjk, cjk.substr(0, 999)},
      {std::string(1001, 'x'), std::string(1000, 'x')},
      {std::string(1000, 'x'), std::string(1000, 'x')},
      {std::string(400, '\xFF'), [] {  // each bad byte grows to U+FFFD's three bytes
         std::string s;
         for (int i = 0; i < 333; ++i) s += "\xEF\xBF\xBD";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label.size());
    GameRecord r = skirmish_record();
    r.label.clear();
    Bytes bytes = record::encode(r);
    bytes[4] = static_cast<std::uint8_t>(c.label.size());
    bytes[5] = static_cast<std::uint8_t>(c.label.size() >> 8);
    bytes.insert(bytes.begin() + 6, c.label.begin(), c.label.end());
    const auto back = record::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->label, c.read);
    EXPECT_EQ(record::list_label(bytes, bytes.size()), c.read + "  (02:00)");
  }
}

// Every count the writer puts down is the number of items that follow, however large the record.
TEST(RecordBytes, CountsStayWithinTheirFields) {
  GameRecord r = skirmish_record();
  r.log = {{5, std::vector<Command>(70000, command(1, {{2, 2}}, cmd::Stop{}))},
           {6,
            {command(0, std::vector<EntityId>(codec::kMaxUnits + 1), cmd::Hold{}),
             command(0, std::vector<EntityId>(codec::kMaxUnits), cmd::Hold{})}}};
  r.ticks = 10;
  const auto back = record::decode(record::encode(r));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->log.size(), 2u);
  EXPECT_EQ(back->log[0].commands.size(), 65535u);
  ASSERT_EQ(back->log[1].commands.size(), 1u);  // the oversized selection is left out
  EXPECT_EQ(back->log[1].commands[0].units.size(), codec::kMaxUnits);

  GameRecord crowd = skirmish_record();
  std::get<SkirmishSetup>(crowd.setup).opponents.assign(300, {1, 1});
  const Bytes bytes = record::encode(crowd);
  const std::size_t count_at = 4 + 2 + crowd.label.size() + 2;
  EXPECT_EQ(bytes[count_at], 255);
  EXPECT_EQ(bytes[count_at + 1 + 2 * 255], 1);  // the ally count follows the 255th seat
  EXPECT_FALSE(record::decode(bytes));          // and no game has 257 players
}

// Records that a damaged file can claim but no game writes, beside the largest ones it does.
TEST(RecordBytes, RefusesImplausibleRecords) {
  using Edit = void (*)(GameRecord&);
  struct Case {
    const char* what;
    Edit edit;
    bool loads;
  };
  const Case cases[] = {
      {"local faction past the table", [](GameRecord& r) { skirmish(r).faction = 7; }, false},
      {"last faction", [](GameRecord& r) { skirmish(r).faction = 6; }, true},
      {"opponent faction past the table",
       [](GameRecord& r) { skirmish(r).opponents[1].first = 200; }, false},
      {"ally faction past the table", [](GameRecord& r) { skirmish(r).ally_seats[0].first = 7; },
       false},
      {"eight players",
       [](GameRecord& r) {
         skirmish(r).opponents.assign(6, {0, 1});
       },
       true},
      {"nine players",
       [](GameRecord& r) {
         skirmish(r).opponents.assign(7, {0, 1});
       },
       false},
      {"sixteen systems", [](GameRecord& r) { skirmish(r).systems = 16; }, true},
      {"seventeen systems", [](GameRecord& r) { skirmish(r).systems = 17; }, false},
      {"65535 systems", [](GameRecord& r) { skirmish(r).systems = 65535; }, false},
      {"hours of silence after the log",
       [](GameRecord& r) { r.ticks = r.log.back().tick + 1 + 200'000; }, true},
      {"empty log, a whole day",
       [](GameRecord& r) {
         r.log.clear();
         r.ticks = record::kMaxTicks;
       },
       true},
      {"empty log, more than a day",
       [](GameRecord& r) {
         r.log.clear();
         r.ticks = record::kMaxTicks + 1;
       },
       false},
      {"ticks with a high bit set", [](GameRecord& r) { r.ticks |= 1ULL << 63; }, false},
      {"a whole day",
       [](GameRecord& r) {
         r.log.push_back({record::kMaxTicks - 1, r.log[0].commands});
         r.ticks = record::kMaxTicks;
       },
       true},
      {"more than a day",
       [](GameRecord& r) {
         r.log.push_back({record::kMaxTicks, r.log[0].commands});
         r.ticks = record::kMaxTicks + 1;
       },
       false},
      {"far entry before a matching end",
       [](GameRecord& r) {
         r.log.back().tick = 1ULL << 60;
         r.ticks = r.log.back().tick + 1;
       },
       false},
      {"entry at the end tick", [](GameRecord& r) { r.ticks = r.log.back().tick; }, false},
      {"entries out of order", [](GameRecord& r) { std::swap(r.log[1], r.log[2]); }, false},
      {"two entries for one tick", [](GameRecord& r) { r.log[1].tick = r.log[0].tick; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRecord r = skirmish_record();
    c.edit(r);
    const auto back = record::decode(record::encode(r));
    EXPECT_EQ(back.has_value(), c.loads);
    if (back) {
      EXPECT_EQ(*back, r);
    }
  }

  Bytes bytes = record::encode(skirmish_record());
  bytes[0] = 0x33;
  EXPECT_FALSE(record::decode(bytes)) << "wrong magic";
  EXPECT_FALSE(record::decode(Bytes{})) << "empty file";

  // A command tag the protocol does not know, in the middle of the log.
  GameRecord r = skirmish_record();
  r.log = {{1, {command(0, {}, cmd::Stop{})}}};
  bytes = record::encode(r);
  ASSERT_EQ(bytes.back(), codec::wire_tag(cmd::Stop{}));
  bytes.back() = codec::kMaxWireTag + 1;
  EXPECT_FALSE(record::decode(bytes));
}

TEST(RecordBytes, EveryTruncationLoadsAsNoRecord) {
  for (const GameRecord& r : {skirmish_record(), campaign_record()}) {
    const Bytes bytes = record::encode(r);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      ASSERT_FALSE(record::decode(std::span(bytes).first(n))) << r.label << " cut at " << n;
    }
  }
}

// Damaged records of every kind: none may crash, hang or exhaust memory, and whatever still loads
// is a record the game can use, which writes back to bytes that load to the same record.
TEST(RecordBytes, FuzzedRecordsLoadSafely) {
  std::size_t count = 20000;
  if (const char* env = std::getenv("QV_FUZZ_RECORDS")) count = std::strtoull(env, nullptr, 10);
  const std::vector<Bytes> seeds = {record::encode(skirmish_record()),
                                    record::encode(campaign_record())};
  std::mt19937_64 rng(0x51565232);
  const auto below = [&](std::size_t n) {
    return static_cast<std::size_t>(rng() % std::max<std::size_t>(n, 1));
  };
  constexpr std::uint64_t kHuge[] = {0xFF,   0xFFFF,     0xFFFFFFFF, ~0ULL,  0x80,
                                     0x8000, 0x80000000, 1ULL << 63, 100000, 65536};
  std::size_t loaded = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    Bytes b = seeds[i % seeds.size()];
    const std::size_t edits = 1 + below(4);
    for (std::size_t e = 0; e < edits; ++e) {
      const std::size_t at = below(b.size() + 1);
      switch (below(6)) {
        case 0:  // flipped bit
          if (at < b.size()) b[at] ^= static_cast<std::uint8_t>(1u << below(8));
          break;
        case 1:  // replaced byte
          if (at < b.size()) b[at] = static_cast<std::uint8_t>(rng());
          break;
        case 2: {  // inserted bytes
          Bytes extra(1 + below(16));
          for (auto& x : extra) x = static_cast<std::uint8_t>(rng());
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
          break;
        }
        case 3: {  // deleted bytes
          const std::size_t n = std::min(b.size() - std::min(at, b.size()), 1 + below(16));
          b.erase(b.begin() + static_cast<std::ptrdiff_t>(std::min(at, b.size())),
                  b.begin() + static_cast<std::ptrdiff_t>(std::min(at, b.size()) + n));
          break;
        }
        case 4: {  // a huge count or tick written over whatever was there
          const std::uint64_t v = kHuge[below(std::size(kHuge))] - below(2);
          const std::size_t width = std::size_t{1} << below(4);
          for (std::size_t k = 0; k < width && at + k < b.size(); ++k)
            b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
          break;
        }
        default:  // cut short
          b.resize(at);
      }
    }
    const auto r = record::decode(b);
    if (!r) continue;
    ++loaded;
    if (const auto* s = std::get_if<SkirmishSetup>(&r->setup)) {
      ASSERT_LT(s->faction, 7);
      ASSERT_LE(1 + s->opponents.size() + s->ally_seats.size(), 8u);
      ASSERT_LE(s->systems, 16);
    }
    ASSERT_LE(r->ticks, record::kMaxTicks);
    ASSERT_EQ(record::decode(record::encode(*r)), r) << "input " << i;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ fuzz     ] %zu damaged records, %zu still loaded, %.2f s\n", count, loaded,
              seconds);
}

TEST(RecordLabel, MinutesAndSeconds) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "Raid  (00:00)"},
      {19, "Raid  (00:00)"},
      {20, "Raid  (00:01)"},
      {1199, "Raid  (00:59)"},
      {1200, "Raid  (01:00)"},
      {75000, "Raid  (62:30)"},
      {1200 * 100 + 20 * 7, "Raid  (100:07)"},
  };
  GameRecord r = campaign_record();
  r.label = "Raid";
  for (const auto& [ticks, text] : cases) {
    r.ticks = ticks;
    EXPECT_EQ(record::list_label(r), text);
  }
}

// The list line from the start of a file alone: the same line as the whole record gives, for any
// head that holds the header; none when the header is damaged or cut, or when the file is too
// short for the log the header announces.
TEST(RecordLabel, FromTheHeadOfAFile) {
  for (const GameRecord& r : {skirmish_record(), campaign_record()}) {
    const Bytes bytes = record::encode(r);
    const std::size_t log_start = bytes.size() - [&] {
      GameRecord no_log = r;
      no_log.log.clear();
      return record::encode(r).size() - record::encode(no_log).size();
    }();
    const std::span<const std::uint8_t> all{bytes};
    for (std::size_t n : {log_start, log_start + 3, bytes.size()}) {
      EXPECT_EQ(record::list_label(all.first(n), bytes.size()), record::list_label(r)) << n;
    }
    EXPECT_EQ(record::list_label(all.first(log_start - 1), bytes.size()), std::nullopt);
    // Each of the entries needs ten bytes at least.
    const std::size_t least = log_start + 10 * r.log.size();
    EXPECT_EQ(record::list_label(all.first(log_start), least), record::list_label(r));
    EXPECT_EQ(record::list_label(all.first(log_start), least - 1), std::nullopt);
    Bytes damaged = bytes;
    damaged[0] ^= 1;  // the magic
    EXPECT_EQ(record::list_label(damaged, damaged.size()), std::nullopt);
  }
  GameRecord foreign = skirmish_record();
  skirmish(foreign).faction = 200;  // no such faction: decode refuses it, so the list does
  const Bytes bytes = record::encode(foreign);
  EXPECT_EQ(record::list_label(bytes, bytes.size()), std::nullopt);
}

using qv::test::ScratchDir;

Bytes read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

GameRecord numbered(int n) {
  GameRecord r = skirmish_record();
  r.label = "match " + std::to_string(n);
  return r;
}

TEST(RecordFiles, SaveSlots) {
  ScratchDir dir;
  const GameRecord r = skirmish_record();
  EXPECT_FALSE(record::load_save(1, dir.path()));
  EXPECT_TRUE(record::store_save(r, 2, dir.path()));
  EXPECT_EQ(read_all(dir.path() / "saves" / "save2.qvr"), record::encode(r));
  EXPECT_EQ(record::load_save(2, dir.path()), r);
  EXPECT_FALSE(fs::exists(dir.path() / "saves" / "save2.qvr.tmp"));

  EXPECT_FALSE(record::store_save(r, record::kSaveSlots, dir.path()));
  EXPECT_FALSE(record::load_save(record::kSaveSlots, dir.path()));

  // Damaged or foreign contents load as nothing.
  write_all(dir.path() / "saves" / "save0.qvr", {0x32, 0x52, 0x56, 0x51, 9});
  EXPECT_FALSE(record::load_save(0, dir.path()));
  fs::create_directories(dir.path() / "saves" / "save1.qvr");
  EXPECT_FALSE(record::load_save(1, dir.path()));

  // The name picks the folder.
  EXPECT_TRUE(record::write_file("replay_x", Bytes{1, 2}, dir.path()));
  EXPECT_EQ(read_all(dir.path() / "replays" / "replay_x.qvr"), (Bytes{1, 2}));
  EXPECT_TRUE(record::write_file("autosave", Bytes{3}, dir.path()));
  EXPECT_EQ(read_all(dir.path() / "saves" / "autosave.qvr"), (Bytes{3}));
}

// A save into a slot whose file does not load (damaged at its start or further on, far too large)
// or that the game may not read keeps that file aside under the first free ".unusable" name, as
// a second name, a copy or (a file it may not read, on a file system without second names) moved,
// and says where; the slot then loads the new save, and a save over that one keeps nothing more.
TEST(RecordFiles, ASaveKeepsAsideWhatTheSlotHeldThatDoesNotLoad) {
  GameRecord no_log = skirmish_record();
  no_log.log.clear();
  Bytes past_header = record::encode(no_log);
  past_header[past_header.size() - 4] = 1;  // one log entry, which is not there
  const struct {
    const char* name;
    Bytes old;
    bool locked;
  } cases[] = {
      {"damaged at the start", {0x32, 0x52, 0x56, 0x51, 9}, false},
      {"damaged past the header", past_header, false},
      {"may not be read", record::encode(numbered(1)), true},
  };
  for (const bool links : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(fmt::format("{}, {} second names", c.name, links ? "with" : "without"));
      ScratchDir dir;
      const fs::path slot = record::save_path(0, dir.path());
      write_all(slot, c.old);
      write_all(dir.path() / "saves" / "save0.qvr.unusable", {7});  // kept last week
      if (!links) files::testing::fail_next_links(slot, 1000, EPERM);
      record::SavedToSlot saved;
      {
        std::optional<test::UnreadableFile> locked;
        if (c.locked) locked.emplace(slot);
        testing::internal::CaptureStderr();
        saved = record::store_save(numbered(2), 0, dir.path());
        testing::internal::GetCapturedStderr();
      }
      files::testing::fail_next_links(slot, 0, 0);
      ASSERT_TRUE(saved) << saved.error;
      const fs::path kept = dir.path() / "saves" / "save0.qvr.unusable.1";
      EXPECT_EQ(saved.kept, kept);
      EXPECT_EQ(read_all(kept), c.old);
      EXPECT_EQ(read_all(dir.path() / "saves" / "save0.qvr.unusable"), Bytes{7});
      EXPECT_EQ(record::load_save(0, dir.path()), numbered(2));
      const record::SavedToSlot again = record::store_save(numbered(3), 0, dir.path());
      EXPECT_TRUE(again);
      EXPECT_TRUE(again.kept.empty());
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "saves"), {}), 3);
    }
  }
}

// A write that cannot finish leaves the earlier file whole.
TEST(RecordFiles, FailedWriteKeepsTheOldFile) {
  ScratchDir dir;
  const GameRecord old = numbered(1);
  ASSERT_TRUE(record::store_save(old, 0, dir.path()));
  {
    test::FileSizeLimit disk_full(16);
    EXPECT_FALSE(record::store_save(numbered(2), 0, dir.path()));
  }
  EXPECT_EQ(record::load_save(0, dir.path()), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "saves"), {}), 1);

  // A plain file where the folder should be: nothing is written and nothing fails loudly.
  write_all(dir.path() / "file_root", {});
  EXPECT_FALSE(record::store_save(old, 0, dir.path() / "file_root"));
}

TEST(RecordFiles, ReplayRotation) {
  ScratchDir dir;
  const fs::path replays = dir.path() / "replays";
  // Only replay0 present: the new record and the old one.
  ASSERT_TRUE(record::store_replay(numbered(0), dir.path()));
  ASSERT_TRUE(record::store_replay(numbered(1), dir.path()));
  EXPECT_EQ(record::load_replay(0, dir.path()), numbered(1));
  EXPECT_EQ(record::load_replay(1, dir.path()), numbered(0));
  EXPECT_FALSE(fs::exists(replays / "replay2.qvr"));

  // All six present: each moves up by one and the oldest is gone. A damaged replay moves along
  // byte for byte.
  for (int n = 2; n < 6; ++n) ASSERT_TRUE(record::store_replay(numbered(n), dir.path()));
  const Bytes junk{0xDE, 0xAD};
  write_all(replays / "replay2.qvr", junk);
  ASSERT_TRUE(record::store_replay(numbered(6), dir.path()));
  EXPECT_EQ(record::load_replay(0, dir.path()), numbered(6));
  EXPECT_EQ(record::load_replay(1, dir.path()), numbered(5));
  EXPECT_EQ(read_all(replays / "replay3.qvr"), junk);
  EXPECT_EQ(record::load_replay(4, dir.path()), numbered(2));
  EXPECT_EQ(record::load_replay(5, dir.path()), numbered(1));
  EXPECT_FALSE(fs::exists(replays / "replay6.qvr"));
  EXPECT_FALSE(record::load_replay(6, dir.path()));

  // A missing file is a free slot: the replays below it move up into it, those above stay, and
  // none is dropped.
  fs::remove(replays / "replay1.qvr");
  ASSERT_TRUE(record::store_replay(numbered(7), dir.path()));
  EXPECT_EQ(record::load_replay(0, dir.path()), numbered(7));
  EXPECT_EQ(record::load_replay(1, dir.path()), numbered(6));
  EXPECT_EQ(record::load_replay(2, dir.path()), numbered(4));
  EXPECT_EQ(read_all(replays / "replay3.qvr"), junk);
  EXPECT_EQ(record::load_replay(4, dir.path()), numbered(2));
  EXPECT_EQ(record::load_replay(5, dir.path()), numbered(1));
  EXPECT_EQ(std::distance(fs::directory_iterator(replays), {}), 6);
}

// On a nearly full disk the small old replays would still fit but the new, long one does not:
// the list stays exactly as it was, with no temporary files left over.
TEST(RecordFiles, ReplayThatCannotBeWrittenMovesNothing) {
  ScratchDir dir;
  const fs::path replays = dir.path() / "replays";
  for (int n = 0; n < 6; ++n) ASSERT_TRUE(record::store_replay(numbered(n), dir.path()));
  GameRecord long_match = numbered(9);
  for (std::uint64_t t = 2000; t < 3000; ++t) {
    long_match.log.push_back({t, {command(0, {{1, 1}}, cmd::Stop{})}});
  }
  long_match.ticks = 3000;
  ASSERT_GT(record::encode(long_match).size(), 4096u);
  {
    test::FileSizeLimit nearly_full(4096);
    EXPECT_FALSE(record::store_replay(long_match, dir.path()));
  }
  for (int n = 0; n < 6; ++n) EXPECT_EQ(record::load_replay(n, dir.path()), numbered(5 - n)) << n;
  EXPECT_EQ(std::distance(fs::directory_iterator(replays), {}), 6);
}

// The lists read a file's first bytes only: a long replay (here 200 MB, sparse on disk) is listed
// from its header, and the file of any record the game writes is told from one that is damaged.
TEST(RecordFiles, ListingsReadTheHeaderOnly) {
  ScratchDir dir;
  const fs::path file = dir.path() / "replays" / "replay0.qvr";
  EXPECT_EQ(record::list_file(file).label, std::nullopt);
  EXPECT_EQ(record::listing_text(record::list_file(file)), "Empty");

  // A campaign header with a text far longer than the game writes, but that a load accepts: more
  // than the first read takes.
  Bytes long_header = cat({le(record::kMagic, 4), le(4, 2), {'L', 'o', 'n', 'g'}, {0}, le(0, 2),
                           le(65000, 2), Bytes(65000, 'x'), le(40, 8), le(0, 4)});
  write_all(file, long_header);
  EXPECT_EQ(record::list_file(file).label, std::optional<std::string>("Long  (00:02)"));

  write_all(file, record::encode(skirmish_record()));
  fs::resize_file(file, 200u << 20);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(record::list_file(file).label, record::list_label(skirmish_record()));
  std::printf("[ listing  ] header of a 200 MB replay in %.3f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count());

  for (const Bytes& junk : {Bytes{}, Bytes{0x32, 0x52, 0x56, 0x51, 9}, Bytes(5000, 0xAB)}) {
    write_all(file, junk);
    EXPECT_EQ(record::list_file(file).label, std::nullopt);
    EXPECT_EQ(record::listing_text(record::list_file(file)), "Damaged") << junk.size();
  }
  fs::resize_file(file, record::kMaxFileBytes + 1);  // larger than any load reads
  EXPECT_EQ(record::listing_text(record::list_file(file)), "Damaged");

  // A record the game may not read, or not just now, is no damaged one: it may be intact.
  write_all(file, record::encode(skirmish_record()));
  {
    test::UnreadableFile locked(file);
    EXPECT_EQ(record::listing_text(record::list_file(file)), "Cannot be read (Permission denied)");
  }
  files::testing::fail_next_reads(file, 1, EMFILE);
  EXPECT_EQ(record::listing_text(record::list_file(file)), "Cannot be read (Too many open files)");
  fs::remove(file);
  fs::create_directories(file);
  EXPECT_EQ(record::listing_text(record::list_file(file)), "Damaged");
}

// A move that fails (here a folder holds the oldest replay's name) stops the rotation: the
// replays behind it stay where they are instead of being moved over each other, and the call
// says it failed.
TEST(RecordFiles, AFailedMoveStopsTheRotation) {
  ScratchDir dir;
  const fs::path replays = dir.path() / "replays";
  for (int n = 0; n < 5; ++n) ASSERT_TRUE(record::store_replay(numbered(n), dir.path()));
  fs::create_directories(replays / "replay5.qvr" / "in the way");
  EXPECT_FALSE(record::store_replay(numbered(9), dir.path()));
  for (int n = 0; n < 5; ++n) EXPECT_EQ(record::load_replay(n, dir.path()), numbered(4 - n)) << n;
  EXPECT_TRUE(fs::is_directory(replays / "replay5.qvr" / "in the way"));
  EXPECT_EQ(std::distance(fs::directory_iterator(replays), {}), 6);
}

// A move that fails at each slot in turn, for one try or three, then works, with the list full
// or half full. No try moves a replay over another, so every stored replay stays on disk (only
// the oldest of a full list gives way, as it does when nothing fails); the new one is stored once
// the move works, and the failure names the replay that would not move.
TEST(RecordFiles, ARotationRetriedAfterAFailedMoveLosesNoReplay) {
  for (const std::size_t stored : {std::size_t{6}, std::size_t{3}}) {
    for (std::size_t failing = 0; failing < std::min(stored, record::kReplays - 1); ++failing) {
      for (const unsigned tries : {1u, 3u}) {
        SCOPED_TRACE(testing::Message() << stored << " stored, replay" << failing
                                        << " will not move, " << tries << " tries");
        ScratchDir dir;
        for (std::size_t n = 0; n < stored; ++n) {
          ASSERT_TRUE(record::store_replay(numbered(static_cast<int>(n)), dir.path()));
        }
        // Slot k holds "match <stored - 1 - k>". What stays while the new one waits: all of them,
        // but for the oldest of a full list once the move above the failing one has been made.
        std::vector<std::string> kept;
        for (std::size_t n = stored; n-- > 0;) kept.push_back(numbered(static_cast<int>(n)).label);
        if (stored == record::kReplays && failing + 1 < record::kReplays - 1) kept.pop_back();
        const auto on_disk = [&] {
          std::vector<std::string> found;
          for (std::size_t k = 0; k < record::kReplays; ++k) {
            if (auto r = record::load_replay(k, dir.path())) found.push_back(r->label);
          }
          return found;
        };
        files::testing::fail_next_renames(record::replay_path(failing, dir.path()), tries, EACCES);
        for (unsigned i = 0; i < tries; ++i) {
          const files::WriteResult r = record::store_replay(numbered(9), dir.path());
          EXPECT_EQ(r.error, fmt::format("replay{}.qvr could not be moved to replay{}.qvr "
                                         "(Permission denied)",
                                         failing, failing + 1));
          EXPECT_EQ(on_disk(), kept) << "each once, in the list's order, after try " << i + 1;
        }
        ASSERT_TRUE(record::store_replay(numbered(9), dir.path()));
        std::vector<GameRecord> want{numbered(9)};
        for (std::size_t n = stored; n-- > 0 && want.size() < record::kReplays;) {
          want.push_back(numbered(static_cast<int>(n)));
        }
        for (std::size_t k = 0; k < record::kReplays; ++k) {
          EXPECT_EQ(record::load_replay(k, dir.path()),
                    k < want.size() ? std::optional<GameRecord>(want[k]) : std::nullopt)
              << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv
