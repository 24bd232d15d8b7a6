// The command line: flags looked up anywhere in the argument list, their values by position,
// and the dispatch between the tools and the game.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qv_base/process_start.h"

namespace qv::app {

// The element right after the first occurrence of `flag` (whatever it holds), or `offset`
// elements after it; none when the flag is absent or the list ends first.
std::optional<std::string> option_value(std::span<const std::string> args, std::string_view flag,
                                        std::size_t offset = 1);
bool has_flag(std::span<const std::string> args, std::string_view flag);

// The command line's numbers, in the syntax of qv_math/parse_number.h: an optional single "+"
// and then only ASCII digits, at most 4294967295; and decimal notation with optional sign,
// fraction and exponent, or inf / infinity / nan, rounded to the nearest float.
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<float> parse_f32(std::string_view text);

// The status of a tool that ran to its end without producing its output (--say with speech off).
inline constexpr int kNoOutputStatus = 1;

// Whether the command line draws without a window: the screenshot tool does (on the software
// device, needing no display), and every other run opens the game's window or draws nothing.
// `main` hands it to process::prepare before anything starts a thread.
process::Screen screen_of(std::span<const std::string> args);

// Runs the first tool whose flag is present (--export-voice, --say, --export-words, --shot,
// --serve, in that order), else the game. Returns the exit status.
int cli_main(std::span<const std::string> args);

}  // namespace qv::app
