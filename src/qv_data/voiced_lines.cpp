// Voiced-line keys, adding to a list of voiced lines, and the mood of a line.
#include <array>

#include <fmt/format.h>

#include "qv_data/cast.h"
#include "qv_math/fnv1a.h"

namespace qv::cast {

namespace {

// Serves both tables below with a different test: in kMoods the fragment may sit anywhere in the
// spoken text, in kSpeakerMoods it must equal the whole speaker name.
struct MoodRow {
  std::string_view fragment;
  std::string_view mood;
};

// First match wins, so the order matters: a line holding both "Sir." and "Mara." is wry.
// Matching is a plain case-sensitive substring test, wherever the phrase sits in the line.
constexpr std::array<MoodRow, 52> kMoods = {{
    {"Forty years since I ran", "determined"},
    {"Then they can show us their papers", "wry"},
    {"Captain.", "wry"},
    {"Sir.", "wry"},
    {"He's shy", "warm"},
    {"Don't tell anyone", "warm"},
    {"very persuasive", "menace"},
    {"Fat little tenders", "menace"},
    {"Keep the change", "wry"},
    {"waste you on a grudge", "wry"},
    {"We dig rock", "warm"},
    {"It has a number", "wry"},
    {"That's Gerald", "warm"},
    {"Don't mind them. I do", "wry"},
    {"never been sure he was kind", "grief"},
    {"Forty-one diggers", "grief"},
    {"Patient. There are ten thousand", "anger"},
    {"the old man is wrong", "awe"},
    {"I'm not running this time", "determined"},
    {"Nobody's asking you to", "warm"},
    {"I'm asking me", "determined"},
    {"trapped on the other side", "urgent"},
    {"form on me. We hold here", "determined"},
    {"Tell Pip I didn't run", "grief"},
    {"Mara.", "grief"},
    {"All ships. Hold the line", "grief"},
    {"plant in the cold, harvest in the warm", "grief"},
    {"Somebody tell her daughter", "grief"},
    {"condolences", "cold"},
    {"Noted, Director. And invoiced", "anger"},
    {"I came to talk", "wry"},
    {"Not on an open channel", "urgent"},
    {"Watch them anyway", "determined"},
    {"Their world is called", "urgent"},
    {"They killed him", "anger"},
    {"I can't stop them", "fear"},
    {"Remove the Compact", "cold"},
    {"Allies into enemies", "anger"},
    {"Turn it off", "grief"},
    {"We're staying", "determined"},
    {"weapons free", "urgent"},
    {"More of them", "urgent"},
    {"very charming enemy", "wry"},
    {"Gerald's taking fire", "urgent"},
    {"Everyone pays eventually", "menace"},
    {"We held!", "warm"},
    {"my people are out there", "anger"},
    {"They're in my system too", "urgent"},
    {"A lot.", "fear"},
    {"where's Vance", "fear"},
    {"You're late, Foreman", "anger"},
    {"I've brought you a gift", "wry"},
}};

// The manner of a speaker when no phrase decides.
constexpr std::array<MoodRow, 7> kSpeakerMoods = {{
    {"Pip Vance", "warm"},
    {"Captain Vance", "warm"},
    {"Foreman Vasquez", "warm"},
    {"Corwin Dray", "wry"},
    {"Orrin Needle", "determined"},
    {"Director Halvorsen", "cold"},
    {"Iris Quell", "cold"},
}};

}  // namespace

// Chains the hash through speaker, "|" and text, each step starting from the result before it. The
// separator keeps pairs such as "ab" + "c" and "a" + "bc" from running together. The result is
// padded with zeros to 16 lowercase hex digits, and changing even one character of a line normally
// gives it another key.
std::string voice_line_key(std::string_view speaker, std::string_view text) {
  return fmt::format("{:016x}", fnv1a64(text, fnv1a64("|", fnv1a64(speaker))));
}

// Keeps the list free of duplicates and in order of first insertion. Each call scans the whole
// list, so building a list takes time quadratic in its length.
void add_voiced_line(std::vector<VoicedLine>& lines, std::string_view speaker,
                     std::string_view text) {
  // A speaker that find_cast does not know is skipped silently; the caller gets no sign of it.
  if (!find_cast(speaker)) return;
  for (const VoicedLine& line : lines) {
    // Both parts must match exactly: the same words from two speakers stay two entries.
    if (line.speaker == speaker && line.text == text) return;
  }
  lines.push_back({std::string(speaker), std::string(text)});
}

// Phrases outrank the speaker: "We held!" from Iris Quell is warm, though her own manner is cold.
// "Sir. More of them" is wry, not urgent, because the "Sir." row comes earlier. The returned view
// points at a string literal, so it stays valid after the arguments are gone.
std::string_view line_mood(std::string_view speaker, std::string_view text) {
  for (const MoodRow& row : kMoods) {
    if (text.find(row.fragment) != std::string_view::npos) return row.mood;
  }
  for (const MoodRow& row : kSpeakerMoods) {
    if (row.fragment == speaker) return row.mood;
  }
  return "calm";
}

}  // namespace qv::cast
