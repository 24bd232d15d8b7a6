// How far the player has come in the campaign: campaign.cfg holds "unlocked=N", the index of the
// highest mission that may be played. It only ever grows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace qv::menu {

inline constexpr const char* kCampaignFile = "campaign.cfg";

// N when the text, trimmed at both ends, is "unlocked=" and a decimal number (a leading "+" is
// allowed); 0 for anything else, including a sign alone, other characters or overflow.
std::uint64_t campaign_progress_in(std::string_view text);
// The same from the file; 0 when it is missing or cannot be read.
std::uint64_t read_campaign_progress(const std::filesystem::path& file = kCampaignFile);

// Stores n when it is larger than what the file holds, replacing the file in one step so a crash
// mid-write never loses the player's progress. False only when a write was needed and failed (the
// next win tries again).
bool raise_campaign_progress(std::uint64_t n, const std::filesystem::path& file = kCampaignFile);

}  // namespace qv::menu
