// The voice tools of the command line: the voice-line list for recording sessions, one line of
// synthesised speech as a WAV file, and the vocabulary of the spoken alerts.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv::app {

// --export-voice: every line the game plays as recorded speech, as a JSON list.
void export_voice_lines(const std::filesystem::path& out);
// --say: speaks `text` with the voice of a faction's acknowledgement set into a WAV file.
// False, after saying why on standard error, when no file was written because speech is off or
// no line came within a minute; a file that cannot be copied out is a fatal stop.
bool say_line(const std::string& text, const std::string& voice_key, const std::filesystem::path& out);
// --export-words: the words of the alert templates and every name that fills them.
void export_words(const std::filesystem::path& out);

// The voice-design prompt of a few "parler:" voices; empty for every other voice.
std::string_view speaker_description(std::string_view voice);
// `text` as the inside of a JSON string: backslash, quote and control characters escaped.
std::string json_escape(std::string_view text);
// Appends one entry of the voice-line list (after ",\n" unless it is the first).
void write_voice_entry(bool& first, std::string& out, std::string clip, std::string_view voice,
                       float speed, std::string_view effect, std::string_view line,
                       std::string_view mood);
// Adds the lower-cased words of `text` that the list does not hold yet, in order.
void collect_words(std::vector<std::string>& words, std::string_view text);

}  // namespace qv::app
