// The voice thread: cache look-ups, lazy model loading, synthesis and the cache files.
#include "qv_game/voice/voice_thread.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "qv_game/voice/library_file.h"
#include "qv_game/voice/post_process.h"
#include "qv_game/voice/speech_model.h"
#include "qv_game/voice/wav.h"
#include "qv_base/safe_file.h"
#include "qv_base/text.h"

namespace qv::voice_engine {
namespace {

// Everything the first cache miss loads, kept until the thread ends.
struct VoiceModel {
  std::unique_ptr<SpeechModel> session;
  Vocabulary vocabulary;
  StyleMap styles;
  Lexicon us;
  Lexicon gb;
};

std::uint32_t read_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

ClipRef make_clip(std::vector<float> samples) {
  auto clip = std::make_shared<SoundClip>();
  clip->samples = std::move(samples);
  clip->sample_rate = kVoiceSampleRate;
  clip->channels = 1;
  return clip;
}

ClipRef cached_line(const std::filesystem::path& file) {
  const files::ReadResult read = files::read_regular(file, kMaxCacheFileBytes);
  if (!read) return nullptr;
  std::optional<std::vector<float>> samples = decode_voice_wav(read.bytes);
  return samples ? make_clip(std::move(*samples)) : nullptr;
}

template <typename T>
std::variant<T, std::string> loaded(Loaded<T> value) {
  if (auto* error = std::get_if<LoadError>(&value)) return std::move(error->message);
  return std::move(std::get<T>(value));
}

// The session, from the model file read whole; its bytes are dropped once the session exists.
std::variant<std::unique_ptr<SpeechModel>, std::string> load_session(
    const RuntimeLibrary& library, const std::filesystem::path& model_file) {
  auto model = loaded(read_speech_file(model_file, kMaxModelFileBytes));
  if (auto* error = std::get_if<std::string>(&model)) return std::move(*error);
  auto opened = open_library_file(library.path, library.sha256);
  if (auto* fault = std::get_if<std::string>(&opened)) {
    return fmt::format("cannot load the runtime library {}: {}", library.path.string(), *fault);
  }
  // The shipped copy is loaded from the very file whose digest was read, through its descriptor,
  // so nothing put at its path in between is loaded. The player's own library goes by its path:
  // the runtime looks for the libraries it loads itself (other execution providers) beside its
  // own file name, which a descriptor's name would hide.
  const std::filesystem::path load_from =
      library.sha256.empty() ? library.path : std::get<LibraryFile>(opened).descriptor_path();
  const unsigned cores = std::thread::hardware_concurrency();
  const int threads = cores == 0 ? 2 : static_cast<int>(std::min(cores, 4u));
  return SpeechModel::load(load_from, library.path, std::get<0>(model), threads);
}

// The loading steps in order; the first failure is the reason speech goes off.
std::variant<VoiceModel, std::string> load_model(const std::filesystem::path& assets_dir) {
  const std::filesystem::path voice = assets_dir / "voice";
  const RuntimeLibrary library = runtime_library();
  struct stat st {};
  if (::stat(library.path.c_str(), &st) != 0) {
    return fmt::format("{} not found", library.path.string());
  }
  const std::filesystem::path model_file = voice / "kokoro.onnx";
  if (::stat(model_file.c_str(), &st) != 0) return fmt::format("{} not found", model_file.string());
  auto session = load_session(library, model_file);
  if (auto* error = std::get_if<std::string>(&session)) return std::move(*error);

  VoiceModel m;
  m.session = std::move(std::get<0>(session));
  auto vocabulary = loaded(load_vocabulary(voice / "vocab.txt"));
  if (auto* error = std::get_if<std::string>(&vocabulary)) return std::move(*error);
  m.vocabulary = std::move(std::get<0>(vocabulary));

  auto voices = loaded(read_speech_file(voice / "voices.bin", kMaxVoicesFileBytes));
  if (auto* error = std::get_if<std::string>(&voices)) return std::move(*error);
  auto styles = loaded(parse_voices(std::get<0>(voices)));
  if (auto* error = std::get_if<std::string>(&styles)) return std::move(*error);
  m.styles = std::move(std::get<0>(styles));

  auto us = loaded(load_lexicon(voice / "lex_us.txt"));
  if (auto* error = std::get_if<std::string>(&us)) return std::move(*error);
  m.us = std::move(std::get<0>(us));
  auto gb = loaded(load_lexicon(voice / "lex_gb.txt"));
  if (auto* error = std::get_if<std::string>(&gb)) return std::move(*error);
  m.gb = std::move(std::get<0>(gb));
  return m;
}

// The mean of the named voices' rows for n tokens; nothing when a name is unknown.
std::optional<std::array<float, kStyleWidth>> style_for(const StyleMap& styles,
                                                        std::string_view voice, std::size_t n) {
  if (styles.empty() || !is_valid_utf8(voice)) return std::nullopt;
  std::vector<std::string_view> names;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = voice.find(',', from);
    names.push_back(trim_space(voice.substr(from, comma - from)));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  std::array<float, kStyleWidth> style{};
  const float count = static_cast<float>(names.size());
  for (std::string_view name : names) {
    const auto it = styles.find(name);
    if (it == styles.end()) return std::nullopt;
    const float* row = it->second.data() + n * kStyleWidth;
    for (std::size_t j = 0; j < kStyleWidth; ++j) style[j] += row[j] / count;
  }
  return style;
}

// One cache miss with the model loaded; nothing when the line cannot be made.
ClipRef synthesise(VoiceModel& m, const VoiceRequest& r, const std::filesystem::path& file) {
  const Lexicon& lexicon = !r.voice.empty() && r.voice.front() == 'b' ? m.gb : m.us;
  const std::optional<std::string> phonemes = phonemize(lexicon, r.text);
  if (!phonemes) return nullptr;
  const std::vector<std::int64_t> ids = token_ids(m.vocabulary, *phonemes);
  const std::optional<std::array<float, kStyleWidth>> style = style_for(m.styles, r.voice, ids.size());
  if (!style) return nullptr;
  std::vector<std::int64_t> tokens;
  tokens.reserve(ids.size() + 2);
  tokens.push_back(0);
  tokens.insert(tokens.end(), ids.begin(), ids.end());
  tokens.push_back(0);
  std::optional<std::vector<float>> samples = m.session->run(tokens, *style, r.speed);
  if (!samples) return nullptr;
  finish_line(*samples, r.effect);
  // Best effort: a line that cannot be cached is still played.
  (void)files::write_atomic(file, encode_voice_wav(*samples));
  return make_clip(std::move(*samples));
}

}  // namespace

Loaded<StyleMap> parse_voices(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), "QVVO", 4) != 0) {
    return LoadError{"voices.bin: bad header"};
  }
  const std::uint32_t count = read_u32(bytes.data() + 4);
  // The count is the file's word only: the records that are really there bound the work.
  if ((bytes.size() - 8) / kVoiceRecordBytes < count) return LoadError{"voices.bin: short"};
  StyleMap styles;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* record = bytes.data() + 8 + i * kVoiceRecordBytes;
    std::string name = utf8_lossy(std::string_view(reinterpret_cast<const char*>(record), 16));
    while (!name.empty() && name.back() == '\0') name.pop_back();
    StyleTable table(kStyleRows * kStyleWidth);
    std::memcpy(table.data(), record + 16, table.size() * sizeof(float));  // little-endian host
    styles.insert_or_assign(std::move(name), std::move(table));
  }
  return styles;
}

std::filesystem::path cache_folder(const std::filesystem::path& assets_dir) {
  const std::filesystem::path parent = assets_dir.parent_path();
  return parent.empty() ? std::filesystem::path("voice_cache") : parent / "voice_cache";
}

bool is_valid_key(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string_view pinned_runtime_sha256() {
  // The build reads it from scripts/pinned_files, the table scripts/setup fetches by.
  return QV_ORT_SHA256;
}

RuntimeLibrary runtime_library() {
  if (const char* env = std::getenv("QV_ORT"); env && is_valid_utf8(env)) return {env, {}};
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return {"libonnxruntime.so.1", pinned_runtime_sha256()};
  return {exe.parent_path() / "libonnxruntime.so.1", pinned_runtime_sha256()};
}

void thread_main(std::filesystem::path assets_dir, Receiver<VoiceRequest> requests,
                 Sender<VoiceResult> results) {
  const std::filesystem::path cache = cache_folder(assets_dir);
  std::error_code ec;
  std::filesystem::create_directories(cache, ec);  // best effort: writes fail later, quietly

  enum class Load { not_loaded, loaded, failed } state = Load::not_loaded;
  std::optional<VoiceModel> model;
  while (std::optional<VoiceRequest> request = requests.receive()) {
    std::string key = std::move(request->key);
    if (!is_valid_key(key)) {  // the key becomes a file name
      results.send(VoiceFailed{std::move(key)});
      continue;
    }
    const std::filesystem::path file = cache / (key + ".wav");
    if (ClipRef clip = cached_line(file)) {
      results.send(VoiceDone{std::move(key), std::move(clip)});
      continue;
    }
    if (state == Load::failed) {
      results.send(VoiceFailed{std::move(key)});
      continue;
    }
    if (state == Load::not_loaded) {
      auto loaded_model = load_model(assets_dir);
      if (auto* reason = std::get_if<std::string>(&loaded_model)) {
        state = Load::failed;
        results.send(VoiceOff{std::move(*reason)});
        continue;
      }
      model.emplace(std::move(std::get<VoiceModel>(loaded_model)));
      state = Load::loaded;
    }
    if (ClipRef clip = synthesise(*model, *request, file)) {
      results.send(VoiceDone{std::move(key), std::move(clip)});
    } else {
      results.send(VoiceFailed{std::move(key)});
    }
  }
}

}  // namespace qv::voice_engine
