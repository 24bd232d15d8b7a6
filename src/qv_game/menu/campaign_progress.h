// How far the player has come in the campaign: campaign.cfg holds "unlocked=N", the index of the
// highest mission that may be played. It only ever grows.
//
// People edit the file by hand, so the reader takes what an editor or a person adds: a
// byte-order mark, Windows line ends, spaces around the "=", other lines. A file that is there
// but cannot be read, holds no unlock number or a damaged one, is the player's and is never
// written over: it is moved aside (files::set_aside) and the campaign goes on from the first
// mission, so that the next win is counted again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qv::menu {

inline constexpr const char* kCampaignFile = "campaign.cfg";

// The number on the text's "unlocked" line: a decimal number (a leading "+" allowed) within 64
// bits, with white space anywhere around the key, the "=" and the number; the largest when
// several lines give one. 0 for a text of nothing but white space. None when there is something
// else but no such line, an "unlocked" line whose value is not such a number, or the text is not
// UTF-8.
std::optional<std::uint64_t> campaign_progress_in(std::string_view text);
// The same from the file; 0 when it is missing or cannot be used.
std::uint64_t read_campaign_progress(const std::filesystem::path& file = kCampaignFile);

// Stores n when it is larger than what the file holds, replacing the file in one step so a crash
// mid-write never loses the player's progress. False when a write was needed and failed (the
// next win tries again) or when the file there cannot be used and could not be moved aside.
bool raise_campaign_progress(std::uint64_t n, const std::filesystem::path& file = kCampaignFile);

}  // namespace qv::menu
