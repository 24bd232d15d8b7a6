// Tests of the announcer lines and the ship acknowledgement sets, and of their clip names.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>

#include "qv_data/cast.h"

namespace qv::cast {
namespace {

// Checks the announcer's line lookup and the ships' acknowledgement table against wording written
// out here. The announcer tests follow a key from event index to spoken line to clip key, and
// cover two separate fallbacks: an unknown set speaks the compact lines, and an unknown event
// counts as the one at index 0. The acknowledgement tests check the table's order, voices and
// lines, then the lookup by faction key, which has no fallback, and last the clip key format. The
// tests share only constants, so they can run in any order.
constexpr std::array<std::string_view, 5> kNamedSets = {"syndicate", "directorate", "kesh",
                                                        "lattice", "synod"};

TEST(Announcer, EventKeysIndexByPositionAndUnknownKeysAreConstructionComplete) {
  // Index 0 is both the position of the first event and the answer for an unknown key, so the
  // index alone can't tell a caller which of the two it got.
  for (std::size_t i = 0; i < kAnnouncerEvents.size(); ++i) {
    EXPECT_EQ(announcer_event_index(kAnnouncerEvents[i]), i) << kAnnouncerEvents[i];
  }
  // The loop compares the array with itself and would still pass after a reordering, so two
  // positions are pinned by name.
  EXPECT_EQ(kAnnouncerEvents[7], "cp_limit");
  EXPECT_EQ(kAnnouncerEvents[10], "defeat");
  // Near misses: one letter more, one letter less, another case, a trailing space, a hyphen for an
  // underscore. Prefix, trimmed or case-blind matching would fail on one of them.
  for (std::string_view bad : {"", "defeats", "defea", "Defeat", "victory ", "platform-lost"}) {
    EXPECT_EQ(announcer_event_index(bad), 0u) << '"' << bad << '"';
  }
}

TEST(Announcer, LinesOfEachSet) {
  struct Case {
    std::string_view set, event, line;
  };
  // Three rows for each of the six sets. If two sets changed places as a whole, their lines would
  // still be distinct, so only wording written out like this shows it.
  const Case cases[] = {
      {"compact", "construction_complete", "Construction complete."},
      {"compact", "cp_limit", "Command limit reached. Build more sensor arrays."},
      {"compact", "defeat", "We have been defeated."},
      {"syndicate", "construction_complete", "Construction's done. Don't scratch it."},
      {"syndicate", "platform_lost", "We just lost a platform. That's coming out of your cut."},
      {"syndicate", "victory", "We won. Drinks are on the losers."},
      {"directorate", "base_attack", "The Hall is under attack!"},
      {"directorate", "cp_limit", "Command limit reached. More sensor arrays, please."},
      {"directorate", "defeat", "We've been bought out. Defeat."},
      {"kesh", "research_complete", "We have learned something new."},
      {"kesh", "cp_limit", "The Drift cannot hold more ships. Raise more sensors."},
      {"kesh", "supplies_low", "Our ships are hungry for supplies."},
      {"lattice", "harvester_attack", "Our gatherers are struck."},
      {"lattice", "insufficient", "We lack the substance."},
      {"lattice", "defeat", "We are... quieted."},
      {"synod", "fleet_attack", "The faithful are under attack!"},
      {"synod", "victory", "The echo is triumphant."},
      {"synod", "defeat", "The echo falls silent."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(announcer_line(c.set, c.event), c.line) << c.set << ' ' << c.event;
  }
}

// Catches a set that silently falls back to the compact lines, or a row shifted by one.
TEST(Announcer, EveryNamedSetHasItsOwnDistinctLines) {
  for (std::string_view set : kNamedSets) {
    // Holds views, not copies, so the text returned by announcer_line must outlive the loop over
    // the events.
    std::set<std::string_view> seen;
    for (std::string_view event : kAnnouncerEvents) {
      std::string_view line = announcer_line(set, event);
      EXPECT_FALSE(line.empty()) << set << ' ' << event;
      EXPECT_TRUE(seen.insert(line).second) << set << ' ' << event << " repeats " << line;
      // The exception is asserted as an equality, not skipped, so rewording this line in only one
      // of the two sets fails here until the exception is removed.
      if (set == "directorate" && event == "supplies_low") {
        EXPECT_EQ(line, announcer_line("compact", event));  // the one line the two share
      } else {
        EXPECT_NE(line, announcer_line("compact", event)) << set << ' ' << event;
      }
    }
  }
}

TEST(Announcer, KeysMatchExactlyAndFallBack) {
  struct Case {
    std::string_view set, event, line;
  };
  // The two fallbacks work independently. "kesh" with "base_atack" stays in the kesh wording,
  // while "Lattice" with "victory " misses on both keys and ends at the compact line for
  // construction_complete.
  const Case cases[] = {
      // Any set key outside the five faction sets speaks the compact lines.
      {"brood", "base_attack", "Our base is under attack."},
      {"compact", "base_attack", "Our base is under attack."},
      {"", "base_attack", "Our base is under attack."},
      {"Kesh", "base_attack", "Our base is under attack."},
      {"kesh ", "base_attack", "Our base is under attack."},
      // An unknown event key is construction_complete, in whichever set was chosen.
      {"kesh", "base_atack", "A new place to rest is built."},
      {"kesh", "base_attack ", "A new place to rest is built."},
      {"kesh", "BASE_ATTACK", "A new place to rest is built."},
      {"kesh", "", "A new place to rest is built."},
      {"Lattice", "victory ", "Construction complete."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(announcer_line(c.set, c.event), c.line) << '"' << c.set << "\" \"" << c.event << '"';
  }
  // An embedded NUL is part of the key, so it no longer matches.
  EXPECT_EQ(announcer_line(std::string_view("kesh\0", 5), "victory"),
            "Victory is ours, Commander.");
}

TEST(Announcer, ClipKeysCopyTheKeysAsGiven) {
  EXPECT_EQ(announcer_clip_key("kesh", "platform_lost"), "announcer/kesh_platform_lost");
  EXPECT_EQ(announcer_clip_key("compact", "cp_limit"), "announcer/compact_cp_limit");
  // Not validated: the name need not belong to the set whose line is spoken.
  EXPECT_EQ(announcer_clip_key("brood", "victory"), "announcer/brood_victory");
  // announcer_line would answer this pair with "Construction complete.", yet the key keeps both
  // misspellings: the clip's name and the spoken text are resolved separately.
  EXPECT_EQ(announcer_clip_key("Kesh", "victry"), "announcer/Kesh_victry");
  // With both parts empty, only the fixed prefix and the separator are left.
  EXPECT_EQ(announcer_clip_key("", ""), "announcer/_");
}

TEST(Acks, TableHoldsTheSpeakingFactionsInExportOrder) {
  const std::vector<AckSet> table = ack_table();
  // Stops the test on a wrong size. The loop below runs to table.size(), and a seventh set would
  // read past the six expected rows.
  ASSERT_EQ(table.size(), 6u);
  struct Row {
    std::string_view faction, voice, effect;
    float speed;
  };
  const Row rows[] = {
      {"compact", "am_michael", "radio", 1.02f}, {"syndicate", "am_fenrir", "radio", 1.05f},
      {"directorate", "bm_fable", "radio", 0.98f}, {"kesh", "am_echo", "clean", 0.95f},
      {"lattice", "af_bella,bm_fable", "chorus", 0.86f}, {"synod", "am_liam", "echo", 0.92f},
  };
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(rows[i].faction);
    EXPECT_EQ(table[i].faction, rows[i].faction);
    // The lattice voice is two names joined by a comma in a single string, and is compared
    // unsplit.
    EXPECT_EQ(table[i].voice, rows[i].voice);
    EXPECT_EQ(table[i].effect, rows[i].effect);
    EXPECT_FLOAT_EQ(table[i].speed, rows[i].speed);
  }
}

// Fifteen non-empty lines per set, none repeated inside a set (a line pasted twice or into the
// wrong kind shows up here).
TEST(Acks, EverySetHasFifteenDistinctLines) {
  for (const AckSet& set : ack_table()) {
    std::set<std::string> seen;
    // Pointers to the five lists avoid copying them. One seen set serves all five, so a line used
    // in two kinds counts as a repeat.
    for (const auto* kind : {&set.select, &set.move, &set.attack, &set.ready, &set.annoyed}) {
      for (const std::string& line : *kind) {
        EXPECT_FALSE(line.empty()) << set.faction;
        EXPECT_TRUE(seen.insert(line).second) << set.faction << " repeats " << line;
      }
    }
    // Counts the set as a whole: four lines in one kind and two in another would still add up to
    // 15.
    EXPECT_EQ(seen.size(), 15u) << set.faction;
  }
}

TEST(Acks, LinesOfEachSet) {
  const std::vector<AckSet> t = ack_table();
  ASSERT_EQ(t.size(), 6u);
  // The indices follow the export order checked above, from t[0] for compact to t[5] for synod, so
  // reordering the table breaks these lines too.
  EXPECT_EQ(t[0].select[1], "Awaiting orders, Commander.");
  EXPECT_EQ(t[0].attack[2], "Firing solution locked.");
  EXPECT_EQ(t[0].annoyed[2], "Still here. Still waiting. Sir.");
  EXPECT_EQ(t[1].attack[1], "Hit 'em and run.");
  EXPECT_EQ(t[1].ready[0], "Fresh off the line. Who's paying?");
  EXPECT_EQ(t[1].annoyed[1], "You're testing my patience, boss.");
  EXPECT_EQ(t[2].select[2], "Shift's on.");
  EXPECT_EQ(t[2].attack[0], "Break 'em like ore!");
  EXPECT_EQ(t[2].annoyed[0], "That's another five minutes on the invoice.");
  EXPECT_EQ(t[3].move[1], "Onward, always.");
  EXPECT_EQ(t[3].ready[0], "Another ark joins the Drift.");
  EXPECT_EQ(t[3].annoyed[2], "We heard you. Many, many times.");
  EXPECT_EQ(t[4].select[2], "Speak, small bright one.");
  EXPECT_EQ(t[4].move[2], "We go where light goes.");
  EXPECT_EQ(t[4].annoyed[0], "We remain attentive. Repetition is unnecessary.");
  EXPECT_EQ(t[5].select[1], "We heard you before you spoke.");
  EXPECT_EQ(t[5].attack[1], "Absolution!");
  EXPECT_EQ(t[5].annoyed[2], "We heard you. Heaven heard you.");
}

TEST(Acks, TableIsFreshOnEveryCall) {
  std::vector<AckSet> first = ack_table();
  // first is this test's own vector. Changing a line and dropping the last set must leave the next
  // call with six sets and the original wording.
  first[0].select[0] = "changed";
  first.pop_back();
  const std::vector<AckSet> second = ack_table();
  ASSERT_EQ(second.size(), 6u);
  EXPECT_EQ(second[0].select[0], "Bridge here.");
  EXPECT_EQ(second[5].faction, "synod");
}

TEST(Acks, FindMatchesTheFactionKeyExactly) {
  for (const AckSet& row : ack_table()) {
    const std::optional<AckSet> found = find_ack_set(row.faction);
    ASSERT_TRUE(found.has_value()) << row.faction;
    EXPECT_EQ(found->faction, row.faction);
    EXPECT_EQ(found->voice, row.voice);
    EXPECT_EQ(found->annoyed, row.annoyed);
  }
  EXPECT_EQ(find_ack_set("lattice")->voice, "af_bella,bm_fable");
  // "brood" gets the compact lines from the announcer, but here an unknown faction gives an empty
  // optional, so callers have to check before they dereference.
  for (std::string_view missing : {"brood", "", "Compact", "kesh ", "synods", "lattic"}) {
    EXPECT_FALSE(find_ack_set(missing).has_value()) << '"' << missing << '"';
  }
}

TEST(Acks, ClipKeysAreFactionKindAndDecimalIndex) {
  EXPECT_EQ(ack_clip_key("compact", "select", 0), "compact_select_0");
  EXPECT_EQ(ack_clip_key("lattice", "annoyed", 2), "lattice_annoyed_2");
  EXPECT_EQ(ack_clip_key("synod", "ready", 7), "synod_ready_7");
  // The index is written in plain decimal with no padding, so 10 simply takes two digits.
  EXPECT_EQ(ack_clip_key("kesh", "move", 10), "kesh_move_10");
  // The largest 64-bit value shows that the index stays unsigned and at full width; passing
  // through a signed 64-bit type would print -1.
  EXPECT_EQ(ack_clip_key("brood", "attack", std::numeric_limits<std::uint64_t>::max()),
            "brood_attack_18446744073709551615");
  EXPECT_EQ(kAckKinds[0], "select");
  EXPECT_EQ(kAckKinds[4], "annoyed");
}

}  // namespace
}  // namespace qv::cast
