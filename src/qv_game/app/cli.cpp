// Command-line parsing and dispatch.
#include "qv_game/app/cli.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "qv_game/app/app.h"
#include "qv_game/app/fatal.h"
#include "qv_game/app/shot.h"
#include "qv_game/app/voice_tools.h"
#include "qv_math/parse_number.h"
#include "qv_base/safe_file.h"
#include "qv_relay/notices.h"
#include "qv_relay/relay.h"

namespace qv::app {
namespace {

template <typename T>
T value_or(std::span<const std::string> args, std::string_view flag, std::string_view fallback,
           T fallback_value, std::optional<T> (*parse)(std::string_view)) {
  const std::optional<std::string> text = option_value(args, flag);
  std::optional<T> parsed = parse(text ? std::string_view(*text) : fallback);
  return parsed ? *parsed : fallback_value;
}

// Hosts the relay and the browser build (the folder "web" beside the executable) on port 7777
// until the process is stopped. A relay that stops serving on its own has failed: the process
// says so and ends with the fatal-stop status.
int serve() {
  constexpr std::uint16_t kPort = 7777;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  relay::set_web_root(!ec && exe.has_parent_path() ? exe.parent_path() / "web"
                                                   : std::filesystem::path("web"));
  const std::string why = relay::run(kPort, true, [](std::uint16_t port) {
    fmt::print("Serving the game on http://localhost:{} (Ctrl+C to stop)\n", port);
    std::fflush(stdout);
  });
  // Said as the relay's log says its lines, so that a standard error that takes nothing (a pipe
  // nobody reads, or whose reader has gone) holds up the exit a moment at the most and does not
  // end it by a signal in place of this status.
  relay::NoticeLog last;
  last.say(fmt::format("serve: the relay stopped: {}", why));
  return 101;
}

}  // namespace

std::optional<std::string> option_value(std::span<const std::string> args, std::string_view flag,
                                        std::size_t offset) {
  const auto at = std::find(args.begin(), args.end(), flag);
  if (at == args.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(at - args.begin()) + offset;
  if (index >= args.size()) return std::nullopt;
  return args[index];
}

bool has_flag(std::span<const std::string> args, std::string_view flag) {
  return std::find(args.begin(), args.end(), flag) != args.end();
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  const std::optional<std::uint64_t> v = parse_uint(text, 0xFFFFFFFFu);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<float> parse_f32(std::string_view text) { return parse_float(text); }

process::Screen screen_of(std::span<const std::string> args) {
  return has_flag(args, "--shot") ? process::Screen::None : process::Screen::Window;
}

int cli_main(std::span<const std::string> args) {
  files::ignore_file_size_signal();
  if (has_flag(args, "--export-voice")) {
    export_voice_lines(option_value(args, "--export-voice").value_or("voice_lines.json"));
    return 0;
  }
  if (has_flag(args, "--say")) {
    // A script that asked for a WAV must be able to tell from the status that none came.
    const bool written = say_line(option_value(args, "--say", 1).value_or(""),
                                  option_value(args, "--say", 2).value_or("compact"),
                                  option_value(args, "--say", 3).value_or("say.wav"));
    return written ? 0 : kNoOutputStatus;
  }
  if (has_flag(args, "--export-words")) {
    export_words(option_value(args, "--export-words").value_or("words.txt"));
    return 0;
  }
  if (has_flag(args, "--shot")) {
    const std::string path = option_value(args, "--shot").value_or("shot.png");
    // Refused before the long render rather than after it.
    if (const files::WriteResult refused = files::check_output_target(path); !refused) {
      fatal("write png", refused.error);
    }
    const std::string scene = option_value(args, "--scene").value_or("battle");
    const float seconds = value_or<float>(args, "--seconds", "300", 300.0f, parse_f32);
    const std::uint32_t width = value_or<std::uint32_t>(args, "--w", "1600", 1600, parse_u32);
    const std::uint32_t height = value_or<std::uint32_t>(args, "--h", "900", 900, parse_u32);
    render_shot(path, scene, seconds, width, height);
    return 0;
  }
  if (has_flag(args, "--serve")) return serve();
  run_game();
  return 0;
}

}  // namespace qv::app
