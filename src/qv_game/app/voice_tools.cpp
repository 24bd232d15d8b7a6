// --export-voice, --say and --export-words.
#include "qv_game/app/voice_tools.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "qv_data/cast.h"
#include "qv_data/data.h"
#include "qv_game/app/fatal.h"
#include "qv_game/session/feed.h"
#include "qv_game/voice/unicode_text.h"
#include "qv_game/voice/voice_engine.h"
#include "qv_base/safe_file.h"
#include "qv_base/text.h"
#include "qv_sim/map.h"
#include "qv_sim/world.h"

namespace qv::app {
namespace {

// Does three command-line jobs: it lists the voiced lines as JSON, speaks one line into a WAV
// file, and lists the vocabulary of the alerts. Both exports build their whole text in memory and
// write it once at the end. The JSON passes through write_voice_entry, with one `first` flag
// shared by all loops to place the commas; the words pass through collect_words into one list that
// keeps first-seen order. Speaking polls the synthesis engine and then copies the file it cached.
// Failed writes go to `fatal`, while an engine that is off or too slow makes say_line return
// false.
std::filesystem::path working_dir() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::current_path(ec);
  if (ec) fatal("working directory", ec.message());
  return dir;
}

// The shared last step of all three tools. `step` names the job in the fatal message, next to the
// reason the write gave.
void write_or_die(std::string_view step, const std::filesystem::path& out, std::string_view bytes) {
  const files::WriteResult written = files::write_output(out, bytes);
  if (!written) fatal(step, written.error);
}

// Hyphens and apostrophes count as part of a word, so "anti-air" and "can't" stay whole. Spaces,
// braces and other punctuation end a word.
bool is_word_char(char32_t c) { return c == '-' || c == '\'' || voice_engine::is_alphanumeric(c); }

}  // namespace

// The match is on the exact key. The results are views of string literals, so they stay valid for
// the whole run; a voice without a description ends up as an empty "desc" in the JSON.
std::string_view speaker_description(std::string_view voice) {
  if (voice == "parler:vance") {
    return "A female speaker delivers clear, calm and friendly speech at a moderate speed with a "
           "moderate pitch. The recording is of very high quality, with the speaker's voice "
           "sounding clear and very close up.";
  }
  if (voice == "parler:kade") {
    return "An elderly male speaker with a deep, warm and slightly hoarse voice speaks slowly and "
           "thoughtfully with a low pitch. The recording is of very high quality, with the "
           "speaker's voice sounding clear and close up.";
  }
  if (voice == "parler:cantor") {
    return "A male speaker with a soft, breathy and gentle voice speaks slowly and quietly with a "
           "low pitch. The recording is of very high quality, with the speaker's voice sounding "
           "very close up.";
  }
  return {};
}

std::string json_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

void write_voice_entry(bool& first, std::string& out, std::string clip, std::string_view voice,
                       float speed, std::string_view effect, std::string_view line,
                       std::string_view mood) {
  // The separator goes before an entry, not after it, so the list never ends in a comma. The
  // caller must pass the same flag for every entry of one list.
  if (!first) out += ",\n";
  first = false;
  // Doubled braces are fmt's way to print a single one. Each text field is escaped here, so
  // callers pass raw text; the speed is a bare number with two decimals.
  out += fmt::format(
      "  {{\"file\": \"{}\", \"voice\": \"{}\", \"speed\": {:.2f}, \"fx\": \"{}\", \"desc\": "
      "\"{}\", \"mood\": \"{}\", \"text\": \"{}\"}}",
      json_escape(clip), json_escape(voice), speed, json_escape(effect),
      json_escape(speaker_description(voice)), json_escape(mood), json_escape(line));
}

// Writes the cast's voiced lines first, then for each acknowledgement set its barks and its
// announcer lines. Only the cast lines carry a mood; the others pass an empty one.
void export_voice_lines(const std::filesystem::path& out) {
  std::string text = "[\n";
  bool first = true;
  for (const cast::VoicedLine& line : cast::all_voiced_lines()) {
    const std::optional<cast::CastMember> member = cast::find_cast(line.speaker);
    if (!member) continue;  // the list holds cast members only
    write_voice_entry(first, text, "voice/" + cast::voice_line_key(line.speaker, line.text),
                      member->voice, member->speed, member->effect, line.text,
                      cast::line_mood(line.speaker, line.text));
  }
  for (const cast::AckSet& set : cast::ack_table()) {
    for (std::string_view kind : cast::kAckKinds) {
      // The last arm takes every kind not named before it, so a kind added to kAckKinds needs an
      // arm of its own or it exports the annoyed lines.
      const std::array<std::string, 3>& lines = kind == "select"   ? set.select
                                                : kind == "move"   ? set.move
                                                : kind == "attack" ? set.attack
                                                : kind == "ready"  ? set.ready
                                                                   : set.annoyed;
      // The index is part of what the clip key is made from, so reordering the lines of a set
      // pairs them with other clips.
      for (std::uint64_t i = 0; i < lines.size(); ++i) {
        write_voice_entry(first, text, "barks/" + cast::ack_clip_key(set.faction, kind, i),
                          set.voice, set.speed, set.effect, lines[i], "");
      }
    }
    for (std::string_view event : cast::kAnnouncerEvents) {
      // The announcer key is used as it comes, without a folder put in front as the "voice/" and
      // "barks/" entries have.
      write_voice_entry(first, text, cast::announcer_clip_key(set.faction, event), set.voice,
                        set.speed, set.effect, cast::announcer_line(set.faction, event), "");
    }
  }
  text += "\n]\n";
  write_or_die("write voice lines", out, text);
  fmt::print(stderr, "wrote {}\n", out.string());
}

bool say_line(const std::string& text, const std::string& voice_key,
              const std::filesystem::path& out) {
  // Both the engine's assets and its cache are looked up under the directory the program was
  // started in.
  const std::filesystem::path dir = working_dir();
  const std::optional<cast::AckSet> set = cast::find_ack_set(voice_key);
  if (!set) fatal("faction");
  // Refused before the engine spends seconds on a line that could not be delivered.
  if (const files::WriteResult refused = files::check_output_target(out); !refused) {
    fatal("write voice", refused.error);
  }
  const std::unique_ptr<SynthEngine> engine = voice_engine::start(dir / "assets");
  // The prefix sets these clips apart from those filed under the plain clip key. The same key goes
  // into every request and names the cached file read at the end, so the two must not drift apart.
  const std::string key = "test_" + voice_engine::clip_key(set->voice, set->effect, text);
  const auto start = std::chrono::steady_clock::now();
  ClipRef clip;
  for (;;) {
    // The engine answers without a clip until the line is ready, so the same request is repeated
    // about every 50 ms. A finished clip is taken before the off and timeout checks are made.
    clip = engine->request(VoiceRequest{key, text, set->voice, set->effect, set->speed});
    if (clip) break;
    if (const std::optional<std::string> off = engine->off_reason()) {
      fmt::print(stderr, "engine off: {}\n", *off);
      return false;
    }
    // The cast drops fractions of a second: at 60.9 s the count is still 60, so the wait gives up
    // once 61 s have passed.
    if (std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count() > 60) {
      fmt::print(stderr, "timed out (unknown word?)\n");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  fmt::print(stderr, "{:.2f} s of voice in {:.2f} s\n", clip->seconds(), elapsed.count());
  // The engine wrote the line to its cache before answering; the output is a copy of that file.
  const std::filesystem::path cached = dir / "voice_cache" / (key + ".wav");
  const files::ReadResult wav = files::read_regular(cached, 1u << 30);
  if (!wav) fatal("read voice cache", wav.error);
  write_or_die("write voice", out, wav.text());
  return true;
}

// Splits the text into words and adds the new ones to the caller's list, so several calls can
// build one vocabulary. Text that is not valid UTF-8 adds nothing at all.
void collect_words(std::vector<std::string>& words, std::string_view text) {
  if (!is_valid_utf8(text)) return;
  std::string piece;
  // Ends the current word. Apostrophes at either end are taken as quote marks and cut, so 'Level'
  // becomes level while the one inside can't stays. A piece of nothing but apostrophes adds no
  // word.
  const auto finish_piece = [&] {
    std::string_view p = piece;
    while (p.starts_with('\'')) p.remove_prefix(1);
    while (p.ends_with('\'')) p.remove_suffix(1);
    if (!p.empty()) {
      std::string word = voice_engine::lower_full(p);
      // Compared after lower-casing, so "Level" and "level" are stored once, at the place of the
      // first.
      if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
    }
    piece.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    // next_code_point moves `at` past one character, so `start` to `at` covers all its bytes, two
    // for an é.
    if (is_word_char(next_code_point(text, at))) {
      piece.append(text.substr(start, at - start));
    } else {
      finish_piece();
    }
  }
  // A word that reaches the end of the text has no separator after it and would be lost without
  // this call.
  finish_piece();
}

void export_words(const std::filesystem::path& out) {
  std::vector<std::string> words;
  for (std::string_view event : cast::kAnnouncerEvents) {
    collect_words(words, feed::alert_text(event, "{name}", "{system}"));
  }
  for (const UnitDef& def : data::build_defs().units) collect_words(words, def.name);
  for (std::string_view name : map::kSystemNames) collect_words(words, name);
  for (std::uint8_t kind = 0; kind < kResearchKinds; ++kind) {
    collect_words(words, research_kind::name(kind));
  }
  // Adds the spelled-out level words by hand, beside the names gathered above; any that are
  // already listed are not repeated.
  collect_words(words, "level one two three four five");
  std::string text;
  for (const std::string& word : words) {
    // The newline goes between words only, so the file does not end in one and an empty list gives
    // an empty file.
    if (!text.empty()) text.push_back('\n');
    text += word;
  }
  write_or_die("write words", out, text);
  fmt::print(stderr, "wrote {} words to {}\n", words.size(), out.string());
}

}  // namespace qv::app
