// The phonemiser, number words, and the lexicon and vocabulary files.
#include "qv_game/voice/phonemes.h"

#include <array>
#include <limits>

#include <fmt/format.h>

#include "qv_game/voice/unicode_text.h"
#include "qv_math/parse_number.h"
#include "qv_base/safe_file.h"
#include "qv_base/text.h"

namespace qv::voice_engine {
namespace {

// Turns text into phoneme strings, and phoneme strings into token ids, using two tables read from
// tab-separated files. phonemize collects word characters until some other character ends the
// word, then word_phonemes passes the word to lexicon_lookup, which tries table entries, numbers,
// hyphenated pieces and word endings in turn. Numbers go back through phonemize as English words
// and hyphen pieces back through lexicon_lookup, so these functions call one another. One word
// that cannot be resolved makes the whole text fail. File loading runs from bytes to checked UTF-8
// to parsed table, and the first error is handed up as a LoadError.
constexpr std::array<std::string_view, 20> kOnes = {
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 10> kTens = {"",      "",      "twenty",  "thirty", "forty",
                                                    "fifty", "sixty", "seventy", "eighty", "ninety"};

// Plural endings are chosen by the stem's last phoneme.
constexpr std::u32string_view kSibilants = U"sz\u0283\u0292\u02A7\u02A4";
// Tested only after kSibilants, so voiceless sibilants such as s need no entry here.
constexpr std::u32string_view kVoiceless = U"ptkf\u03B8";

// Hyphen and apostrophe count as word characters so that compounds and possessives reach
// lexicon_lookup in one piece.
bool is_word_char(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '\'';
  }
  return is_alphanumeric(c);
}

bool is_kept_mark(char32_t c) {
  return c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?';
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte and decodes from there. For
// the bytes 62 CA 83 it skips 83, stops at CA and returns U+0283. An empty string, or one of
// continuation bytes alone, gives 0.
char32_t last_char(std::string_view utf8) {
  std::size_t at = utf8.size();
  while (at > 0 && (static_cast<unsigned char>(utf8[at - 1]) & 0xC0) == 0x80) --at;
  if (at == 0) return 0;
  --at;
  return next_code_point(utf8, at);
}

const std::string* find(const Lexicon& lexicon, std::string_view key) {
  const auto it = lexicon.find(key);
  return it == lexicon.end() ? nullptr : &it->second;
}

// Each shorter stem is tried only if the one before was not found: "boxes" first looks for "boxe",
// then for "box". The ending follows the sound of the stem, not its spelling.
std::optional<std::string> plural(const Lexicon& lexicon, std::string_view l) {
  const std::string* stem = nullptr;
  if (l.ends_with("'s")) stem = find(lexicon, l.substr(0, l.size() - 2));
  if (!stem && l.ends_with("s")) stem = find(lexicon, l.substr(0, l.size() - 1));
  if (!stem && l.ends_with("es")) stem = find(lexicon, l.substr(0, l.size() - 2));
  if (!stem) return std::nullopt;
  // An entry with an empty phoneme string has no last sound; 'a' stands in for it and leads to the
  // voiced ending z.
  const char32_t c = stem->empty() ? U'a' : last_char(*stem);
  const char* ending = kSibilants.find(c) != std::u32string_view::npos   ? "\u026Az"
                       : kVoiceless.find(c) != std::u32string_view::npos ? "s"
                                                                          : "z";
  return *stem + ending;
}

// A stem and then the stem with an e ('baked' finds 'bake'), followed by the ending.
std::optional<std::string> with_ending(const Lexicon& lexicon, std::string_view l,
                                       std::string_view suffix, std::string_view ending) {
  if (!l.ends_with(suffix)) return std::nullopt;
  std::string stem(l.substr(0, l.size() - suffix.size()));
  const std::string* p = find(lexicon, stem);
  if (!p) p = find(lexicon, stem + "e");
  if (!p) return std::nullopt;
  return *p + std::string(ending);
}

}  // namespace

std::optional<std::string> phonemize(const Lexicon& lexicon, std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::string word;
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const char32_t c = next_code_point(text, at);
    if (is_word_char(c)) {
      word.append(text.substr(start, at - start));
      continue;
    }
    // Every character outside a word ends the word, even one that is then dropped, so "a/b" is two
    // words. The word must be written before the mark is, which puts the mark directly after its
    // phonemes.
    if (!word_phonemes(lexicon, word, out)) return std::nullopt;
    if (is_kept_mark(c)) {
      out.push_back(static_cast<char>(c));
      out.push_back(' ');
    }
  }
  // A word that runs to the end of the text has no character after it to end it in the loop.
  if (!word_phonemes(lexicon, word, out)) return std::nullopt;
  return std::string(trim_space(out));
}

bool word_phonemes(const Lexicon& lexicon, std::string& word, std::string& output) {
  // Runs of separators arrive here with nothing collected, and that must count as success or "a,
  // b" would fail at the space.
  if (word.empty()) return true;
  const std::optional<std::string> phonemes = lexicon_lookup(lexicon, word);
  if (!phonemes) return false;
  if (!output.empty() && output.back() != ' ') output.push_back(' ');
  output += *phonemes;
  word.clear();
  return true;
}

// Calls itself for hyphen pieces and phonemize for numbers. Number words hold neither digits nor
// hyphens, so that path goes just one level deep.
std::optional<std::string> lexicon_lookup(const Lexicon& lexicon, std::string_view word) {
  const std::string l = lower_full(word);
  if (!lexicon.empty()) {
    if (const std::string* p = find(lexicon, l)) return *p;
    // Keys keep the case of the file, so an entry written with capitals is found only by the word
    // exactly as given.
    if (const std::string* p = find(lexicon, word)) return *p;
  }
  // The result is final either way: if a number word such as "forty" cannot be found, the number
  // fails and no later rule is tried.
  if (const std::optional<std::string> words = number_to_words(l)) return phonemize(lexicon, *words);
  if (l.empty()) return std::nullopt;
  // Reached only when the compound has no entry of its own. Empty pieces are skipped, so a lone
  // "-" succeeds with an empty string, while one unknown piece fails the whole compound.
  if (l.find('-') != std::string::npos) {
    std::string out;
    std::size_t from = 0;
    while (from <= l.size()) {
      std::size_t to = l.find('-', from);
      if (to == std::string::npos) to = l.size();
      if (to > from) {
        const std::optional<std::string> piece = lexicon_lookup(lexicon, l.substr(from, to - from));
        if (!piece) return std::nullopt;
        if (!out.empty()) out.push_back(' ');
        out += *piece;
      }
      from = to + 1;
    }
    return out;
  }
  if (lexicon.empty()) return std::nullopt;
  if (auto p = plural(lexicon, l)) return p;
  if (l.size() >= 2) {
    if (auto p = with_ending(lexicon, l, "ed", "d")) return p;
  }
  if (l.size() >= 3) {
    if (auto p = with_ending(lexicon, l, "ing", "\u026A\u014B")) return p;
  }
  return std::nullopt;
}

// Leading zeros are accepted, so "007" gives "seven".
std::optional<std::string> number_to_words(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps n small enough that the next multiplication by ten cannot
    // overflow 64 bits, however long the input.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  if (n < 20) return std::string(kOnes[n]);
  if (n < 100) {
    // n / 10 is 2 to 9 here, so the two empty entries of kTens are never used.
    if (n % 10 == 0) return std::string(kTens[n / 10]);
    return fmt::format("{} {}", kTens[n / 10], kOnes[n % 10]);
  }
  if (n < 1000) {
    if (n % 100 == 0) return fmt::format("{} hundred", kOnes[n / 100]);
    // The remainder is 1 to 99, which always has words, so the dereference holds. 342 gives "three
    // hundred and" followed by "forty two".
    return fmt::format("{} hundred and {}", kOnes[n / 100],
                       *number_to_words(std::to_string(n % 100)));
  }
  return std::nullopt;
}

Loaded<std::vector<std::uint8_t>> read_speech_file(const std::filesystem::path& path,
                                                   std::uint64_t max_bytes) {
  files::ReadResult file = files::read_regular(path, max_bytes);
  if (file) return std::move(file.bytes);
  switch (file.fault) {
    case files::ReadFault::not_regular:
      return LoadError{fmt::format("{}: not a regular file", path.string())};
    case files::ReadFault::too_large:
      return LoadError{fmt::format("{}: larger than {} bytes", path.string(), max_bytes)};
    default: {
      // The reader's message names its step and the path; ours is the path and the system's words.
      const std::size_t colon = file.error.rfind(": ");
      // Cutting after the last ": " avoids naming the path twice: a message ending in ":
      // Permission denied" leaves "Permission denied". Without a separator the whole message is
      // kept.
      const std::string reason = colon == std::string::npos ? file.error : file.error.substr(colon + 2);
      return LoadError{fmt::format("{}: {}", path.string(), reason)};
    }
  }
}

Loaded<std::string> read_text_file(const std::filesystem::path& path) {
  Loaded<std::vector<std::uint8_t>> file = read_speech_file(path, kMaxTextFileBytes);
  if (auto* error = std::get_if<LoadError>(&file)) return std::move(*error);
  const std::vector<std::uint8_t>& bytes = std::get<0>(file);
  std::string text(bytes.begin(), bytes.end());
  // Checked once for the whole file, so the parsers can decode characters without checking again.
  if (!is_valid_utf8(text)) {
    return LoadError{fmt::format("{}: stream did not contain valid UTF-8", path.string())};
  }
  return text;
}

Lexicon parse_lexicon(std::string_view text) {
  Lexicon lexicon;
  for (std::string_view line : split_lines(text)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    // Splits at the first TAB only; further TABs stay in the phoneme string.
    lexicon.insert_or_assign(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
  }
  return lexicon;
}

Vocabulary parse_vocabulary(std::string_view text) {
  Vocabulary vocabulary;
  for (std::string_view line : split_lines(text)) {
    const std::size_t tab = line.find('\t');
    // With a TAB in first place there is no symbol, and the decoder below would take the TAB
    // itself as one.
    if (tab == std::string_view::npos || tab == 0) continue;
    std::size_t at = 0;
    // Characters between the first one and the TAB are ignored: "ab", TAB, "5" maps a to 5.
    const char32_t symbol = next_code_point(line, at);
    const std::optional<std::int64_t> value = parse_int(line.substr(tab + 1));
    if (!value) continue;
    vocabulary.insert_or_assign(symbol, *value);
  }
  return vocabulary;
}

Loaded<Lexicon> load_lexicon(const std::filesystem::path& path) {
  Loaded<std::string> text = read_text_file(path);
  if (auto* error = std::get_if<LoadError>(&text)) return *error;
  return parse_lexicon(std::get<0>(text));
}

Loaded<Vocabulary> load_vocabulary(const std::filesystem::path& path) {
  Loaded<std::string> text = read_text_file(path);
  if (auto* error = std::get_if<LoadError>(&text)) return *error;
  return parse_vocabulary(std::get<0>(text));
}

std::vector<std::int64_t> token_ids(const Vocabulary& vocabulary, std::string_view phonemes) {
  std::vector<std::int64_t> ids;
  std::size_t at = 0;
  // The limit counts ids, not characters, so unknown characters take up no room. Whatever follows
  // the last id that fits is dropped without an error.
  while (at < phonemes.size() && ids.size() < kMaxTokens) {
    const auto it = vocabulary.find(next_code_point(phonemes, at));
    if (it != vocabulary.end()) ids.push_back(it->second);
  }
  return ids;
}

}  // namespace qv::voice_engine
