// Text to phonemes and phonemes to the speech model's token ids.
//
// The phonemiser is deliberately small: a word is found in the lexicon, or is a whole number
// below one thousand, or a hyphenated compound of findable words, or a findable word plus one of
// the endings 's, s, es, ed or ing. There is no letter-to-sound fallback: a line with a word
// that cannot be found cannot be spoken at all, which is better than speaking it wrongly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace qv::voice_engine {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Word (as the file writes it, no case folding) to its phoneme string.
using Lexicon = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
// One phoneme character to the model's token id.
using Vocabulary = std::unordered_map<char32_t, std::int64_t>;

// The longest token list the model is given, boundary ids not counted.
inline constexpr std::size_t kMaxTokens = 508;
// Lexicon and vocabulary files stay far below this; a larger file is refused rather than read.
inline constexpr std::uintmax_t kMaxTextFileBytes = 64u << 20;

// Why a speech file could not be read: "{path}: {system error}".
struct LoadError {
  std::string message;
};

template <typename T>
using Loaded = std::variant<T, LoadError>;

// The phonemes of a whole line: words separated by one space, each of ! , . : ; ? kept and
// followed by one space, other characters dropped, the ends trimmed. Nothing when a word
// cannot be found (or the text is not UTF-8).
std::optional<std::string> phonemize(const Lexicon& lexicon, std::string_view text);

// Appends the phonemes of the collected word (after one space when the output does not already
// end in one) and empties the word. False, with the word unchanged, when it cannot be found.
bool word_phonemes(const Lexicon& lexicon, std::string& word, std::string& output);

// The phonemes of one word: lexicon entry (lower case first), number, hyphenated compound,
// plural or possessive, past tense, progressive, in that order.
std::optional<std::string> lexicon_lookup(const Lexicon& lexicon, std::string_view word);

// "42" gives "forty two", "105" "one hundred and five"; nothing for 1000 and above or for
// anything but decimal digits.
std::optional<std::string> number_to_words(std::string_view digits);

// The whole file, if it is a regular file of at most `max_bytes`; or "{path}: {why}", the system's
// error or "not a regular file" or "larger than {max_bytes} bytes". Nothing here can block on a
// FIFO or a device put in a file's place.
Loaded<std::vector<std::uint8_t>> read_speech_file(const std::filesystem::path& path,
                                                   std::uint64_t max_bytes);

// The whole file as UTF-8 text, or "{path}: {error}".
Loaded<std::string> read_text_file(const std::filesystem::path& path);

// One "word<TAB>phonemes" pair per line; lines without a TAB are skipped, later lines win.
Loaded<Lexicon> load_lexicon(const std::filesystem::path& path);
Lexicon parse_lexicon(std::string_view text);

// One "symbol<TAB>id" pair per line: the first character before the TAB and a signed 64-bit
// decimal id; malformed lines are skipped, later lines win.
Loaded<Vocabulary> load_vocabulary(const std::filesystem::path& path);
Vocabulary parse_vocabulary(std::string_view text);

// The ids of the phoneme characters the vocabulary knows, at most kMaxTokens of them.
std::vector<std::int64_t> token_ids(const Vocabulary& vocabulary, std::string_view phonemes);

}  // namespace qv::voice_engine
