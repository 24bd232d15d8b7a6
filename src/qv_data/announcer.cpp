// The announcer: its six voice sets of event lines and the names of their clips.
#include <array>

#include <fmt/format.h>

#include "qv_data/cast.h"

namespace qv::cast {

namespace {

// Turns an announcer event, named by a set key and an event key, into its spoken text and the name
// of its clip. The event key is looked up in kAnnouncerEvents, and the position found there picks
// the line in the chosen voice set, so the lines of a set have to stand in the order of the
// events. The text lookup falls back to a default for an unknown key, while the clip name is put
// together from the keys as given.
constexpr std::size_t kEventCount = kAnnouncerEvents.size();

struct VoiceSet {
  std::string_view key;
  // A new event needs a line at the same position in all six sets. A set with too many lines does
  // not compile, but one with too few does, and its missing tail becomes empty views.
  std::array<std::string_view, kEventCount> lines;  // by event index
};

// The compact set comes first: it is the one every other key falls back to.
constexpr std::array<VoiceSet, 6> kVoiceSets = {{
    {"compact",
     {
         "Construction complete.",
         "Research complete.",
         "Our base is under attack.",
         "Our fleet is under attack.",
         "Our harvesters are under attack.",
         "Platform lost.",
         "Insufficient resources.",
         "Command limit reached. Build more sensor arrays.",
         "Fleet supplies running low.",
         "Victory is ours, Commander.",
         "We have been defeated.",
     }},
    {"syndicate",
     {
         "Construction's done. Don't scratch it.",
         "Research done. Knowledge is money.",
         "They're hitting the base! Do something!",
         "Our boys are taking fire!",
         "Somebody's robbing our miners!",
         "We just lost a platform. That's coming out of your cut.",
         "Not enough credits, boss.",
         "Crew's maxed out. Get more sensors.",
         "The fleet's running dry on supplies.",
         "We won. Drinks are on the losers.",
         "We're finished. Scatter!",
     }},
    {"directorate",
     {
         "Platform built. Billing the Board.",
         "Research complete. Patent pending.",
         "The Hall is under attack!",
         "Our haulers are under fire!",
         "They're hitting the diggers!",
         "We lost a platform. Write it off.",
         "Insufficient funds.",
         "Command limit reached. More sensor arrays, please.",
         "Fleet supplies running low.",
         "Contract fulfilled. Victory.",
         "We've been bought out. Defeat.",
     }},
    {"kesh",
     {
         "A new place to rest is built.",
         "We have learned something new.",
         "Our camp is under attack!",
         "The caravan is under attack!",
         "Our gatherers are under attack!",
         "We have lost a home.",
         "We have not enough to trade.",
         "The Drift cannot hold more ships. Raise more sensors.",
         "Our ships are hungry for supplies.",
         "The road is ours.",
         "The Drift is scattered.",
     }},
    {"lattice",
     {
         "A new facet is complete.",
         "Understanding deepens.",
         "Our core is under attack.",
         "Our facets are under attack.",
         "Our gatherers are struck.",
         "A facet has gone silent.",
         "We lack the substance.",
         "We cannot hold more voices. Grow more sensors.",
         "Our resonance runs thin. Resupply.",
         "Harmony is restored.",
         "We are... quieted.",
     }},
    {"synod",
     {
         "The work is consecrated.",
         "A new revelation.",
         "The sanctuary is under attack!",
         "The faithful are under attack!",
         "Our harvesters are beset!",
         "A sanctuary has fallen.",
         "Our offering is too small.",
         "The choir is full. Raise more sensors.",
         "The faithful thirst for supplies.",
         "The echo is triumphant.",
         "The echo falls silent.",
     }},
}};

// The reference points into the constant table, so it stays valid for the whole run.
const VoiceSet& voice_set(std::string_view set_key) {
  for (const VoiceSet& set : kVoiceSets) {
    if (set.key == set_key) return set;
  }
  return kVoiceSets[0];
}

}  // namespace

// An unknown key gives 0, the same result as the first event, so a caller cannot tell the two
// apart.
std::size_t announcer_event_index(std::string_view event_key) {
  for (std::size_t i = 0; i < kEventCount; ++i) {
    if (kAnnouncerEvents[i] == event_key) return i;
  }
  return 0;
}

// The two fallbacks work independently: an unknown set with the event at index 2 gives "Our base
// is under attack." from the compact set.
std::string_view announcer_line(std::string_view set_key, std::string_view event_key) {
  return voice_set(set_key).lines[announcer_event_index(event_key)];
}

// Neither key is checked: set "kesh" and event "x" give "announcer/kesh_x".
std::string announcer_clip_key(std::string_view set_key, std::string_view event_key) {
  return fmt::format("announcer/{}_{}", set_key, event_key);
}

}  // namespace qv::cast
