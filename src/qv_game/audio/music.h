// Music tracks: Ogg Vorbis files read and decoded whole on a short-lived thread per request.
//
// The sound system keeps the music state; this is what runs off the main thread and the
// message it answers with.
#pragma once

#include <array>
#include <filesystem>
#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "qv_game/audio/clip.h"

namespace qv {

// The one answer of a track request: the decoded track, or no clip when the file could not be
// read or decoded.
struct MusicTrack {
  std::string name;
  ClipRef clip;
};

// The playlist used whenever a caller passes none.
inline constexpr std::array<std::string_view, 7> kDefaultPlaylist = {
    "first_light", "smugglers_run", "deep_space",       "hard_rock",
    "contact",     "frontier",      "the_light_between"};

namespace audio {

// The track file under the assets folder: audio/music/{name}.ogg.
std::filesystem::path music_file(const std::filesystem::path& assets_dir, std::string_view name);

// The body of a track request: reads and decodes the file (none without a path) and answers once.
// An answer nobody waits for any more is dropped with its audio.
void music_thread(std::stop_token stop, std::optional<std::filesystem::path> file,
                  std::promise<MusicTrack> answer, std::string name);

}  // namespace audio
}  // namespace qv
