// The acknowledgement sets: each speaking faction's ship barks, voice and speaking rate.
#include <utility>

#include <fmt/format.h>

#include "qv_data/cast.h"

namespace qv::cast {

// Holds the spoken ship lines of six factions and builds the strings for looking them up and
// naming their clips. Each row gives the faction key, a voice name, a sound style, five groups of
// three lines and a rate between 0.86 and 1.05. The values are positional, so their order has to
// follow the members of AckSet, and swapping two groups would still compile while giving ships the
// wrong lines. One row names two voices, joined by a comma. The table is built afresh on each
// call, so callers own what they get and may change or move from it.
std::vector<AckSet> ack_table() {
  return {
      {"compact", "am_michael", "radio",
       {"Bridge here.", "Awaiting orders, Commander.", "Helm answering."},
       {"Setting course.", "Aye, underway.", "Moving now."},
       {"Weapons free!", "Engaging target.", "Firing solution locked."},
       {"Ship reporting for duty.", "All hands at stations.", "Ready to sail, Commander."},
       {"Commander, we heard you the first time.", "Is something wrong with the helm, sir?",
        "Still here. Still waiting. Sir."},
       1.02f},
      {"syndicate", "am_fenrir", "radio",
       {"Yeah? Talk fast.", "What's the job?", "Credits first."},
       {"On my way.", "Easy money.", "Quiet as a ghost."},
       {"Let's get paid!", "Hit 'em and run.", "Nothing personal."},
       {"Fresh off the line. Who's paying?", "Engines warm.", "Ready to make trouble."},
       {"Poke me again and it costs extra.", "You're testing my patience, boss.",
        "Yeah, yeah. I'm not deaf."},
       1.05f},
      {"directorate", "bm_fable", "radio",
       {"Foreman's listening.", "Rock steady.", "Shift's on."},
       {"Hauling out.", "Right, moving.", "Slow and solid."},
       {"Break 'em like ore!", "Drill through!", "Hammer down!"},
       {"Rolled off the line.", "Hull's thick. Let's work.", "Clocked in."},
       {"That's another five minutes on the invoice.", "We're working, aren't we?",
        "Mind the hard hat, Commander."},
       0.98f},
      {"kesh", "am_echo", "clean",
       {"The Drift hears you.", "We travel.", "Speak, wayfarer."},
       {"The wind carries us.", "Onward, always.", "We go."},
       {"Take what they hold.", "Strip them bare.", "For the long road."},
       {"Another ark joins the Drift.", "We are ready to wander.", "The road calls."},
       {"The Drift is patient. Mostly.", "Even the wind gets tired, wayfarer.",
        "We heard you. Many, many times."},
       0.95f},
      {"lattice", "af_bella,bm_fable", "chorus",
       {"We are attentive.", "We resonate.", "Speak, small bright one."},
       {"We drift.", "The lattice shifts.", "We go where light goes."},
       {"We correct this.", "Dissonance detected.", "We silence it."},
       {"A new facet grows.", "We are more.", "Resonance complete."},
       {"We remain attentive. Repetition is unnecessary.", "Your signal echoes, small bright one.",
        "Patience is also a resonance."},
       0.86f},
      {"synod", "am_liam", "echo",
       {"The echo answers.", "We heard you before you spoke.", "Faith and fire."},
       {"As it was foretold.", "We follow the echo.", "Walk with us."},
       {"Let them hear the choir!", "Absolution!", "Be silent."},
       {"Another voice joins the choir.", "Consecrated and ready.", "The echo grows."},
       {"The echo grows weary.", "Even faith has limits, Commander.",
        "We heard you. Heaven heard you."},
       0.92f},
  };
}

// Walks a freshly built table and returns the first set whose key matches exactly, including case;
// an unlisted key gives nullopt. The match can be moved out because the table is a temporary that
// lives until the loop ends, so later calls are unaffected.
std::optional<AckSet> find_ack_set(std::string_view faction_key) {
  for (AckSet& set : ack_table()) {
    if (set.faction == faction_key) return std::move(set);
  }
  return std::nullopt;
}

std::string ack_clip_key(std::string_view faction_key, std::string_view kind,
                         std::uint64_t index) {
  // Joins the parts with underscores, so "kesh", "a" and 2 give "kesh_a_2". Nothing is checked
  // against the table: an unlisted faction or an index beyond its lines still yields a key.
  return fmt::format("{}_{}_{}", faction_key, kind, index);
}

}  // namespace qv::cast
