// How far the player has come in the campaign: campaign.cfg holds "unlocked=N", the index of the
// highest mission that may be played. It only ever grows.
//
// People edit the file by hand, so the reader takes what an editor or a person adds: a
// byte-order mark, Windows line ends, spaces around the "=", other lines. A damaged number costs
// only itself. A file that did not read cleanly (a damaged number, no unlock number, not text,
// unreadable) is the player's and is never written over: the next win that has a larger number
// to store keeps it aside as the new number takes its place (files::write_replacing). Reading
// alone moves nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "qv_base/safe_file.h"
#include "qv_base/set_aside.h"

namespace qv::menu {

inline constexpr const char* kCampaignFile = "campaign.cfg";

// What a campaign.cfg text holds: the number on its "unlocked" lines, a decimal number (a
// leading "+" allowed) within 64 bits, with white space anywhere around the key, the "=" and the
// number; the largest when several lines give one, 0 when none does.
struct Unlock {
  std::uint64_t unlocked = 0;
  // Empty when the text read cleanly. Otherwise, in the player's words, why not: an "unlocked"
  // line whose value is not such a number (it counts for nothing, the other lines still count),
  // or, with `rest_counts` false, no "unlocked" line that reads in a text that is not blank, or a
  // text that is not UTF-8 (read as 0).
  std::string problem;
  bool rest_counts = true;
};
Unlock campaign_progress_in(std::string_view text);

// The file's number and how the reading went: a missing file, or one that cannot be used or read,
// gives 0. Reading moves nothing.
struct UnlockFile {
  std::uint64_t unlocked = 0;
  files::Reading reading;
};
UnlockFile read_campaign_file(const std::filesystem::path& file = kCampaignFile);
// The same number alone.
std::uint64_t read_campaign_progress(const std::filesystem::path& file = kCampaignFile);

// Stores n when it is larger than what the file holds, replacing the file in one step so a crash
// mid-write never loses the player's progress. Fails, saying why, when a write was needed and
// failed, when the file could not be read (its number is not known), or when it did not read
// cleanly and could not be moved aside; the caller keeps n and tries again.
files::WriteResult raise_campaign_progress(std::uint64_t n,
                                           const std::filesystem::path& file = kCampaignFile);

}  // namespace qv::menu
