// ONNX Runtime through its C API, reached by dlopen: our own declarations of the few entries we
// call, addressed by their fixed positions in the runtime's API table (version 17).
#include "qv_game/voice/speech_model.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include <fmt/format.h>

namespace qv::voice_engine {
namespace {

// Opaque runtime objects.
struct OrtEnv;
struct OrtStatus;
struct OrtSession;
struct OrtSessionOptions;
struct OrtValue;
struct OrtMemoryInfo;
struct OrtAllocator;
struct OrtTensorTypeAndShapeInfo;
struct OrtRunOptions;

using Status = OrtStatus*;  // null means success

struct OrtApiBase {
  const void* (*get_api)(std::uint32_t version);
  const char* (*get_version_string)();
};

constexpr std::uint32_t kApiVersion = 17;
constexpr int kLogError = 3;          // OrtLoggingLevel: errors and worse
constexpr int kArenaAllocator = 1;    // OrtAllocatorType
constexpr int kMemTypeDefault = 0;    // OrtMemType
constexpr int kElementFloat = 1;      // ONNXTensorElementDataType
constexpr int kElementInt64 = 7;

// The API table is a struct of function pointers in a fixed order; these are the positions.
enum Entry : std::size_t {
  GetErrorMessage = 2,
  CreateEnv = 3,
  DisableTelemetryEvents = 6,
  CreateSessionFromArray = 8,
  Run = 9,
  CreateSessionOptions = 10,
  SetIntraOpNumThreads = 24,
  SessionGetOutputCount = 31,
  SessionGetOutputName = 37,
  CreateTensorWithDataAsOrtValue = 49,
  GetTensorMutableData = 51,
  GetTensorElementType = 60,
  GetTensorShapeElementCount = 64,
  GetTensorTypeAndShape = 65,
  CreateCpuMemoryInfo = 69,
  AllocatorFree = 76,
  GetAllocatorWithDefaultOptions = 78,
  ReleaseStatus = 93,
  ReleaseMemoryInfo = 94,
  ReleaseSession = 95,
  ReleaseValue = 96,
  ReleaseTensorTypeAndShapeInfo = 99,
  ReleaseSessionOptions = 100,
};

// The signature of each entry we call.
template <Entry E> struct Sig;
template <> struct Sig<GetErrorMessage> { using T = const char* (*)(const OrtStatus*); };
template <> struct Sig<CreateEnv> { using T = Status (*)(int, const char*, OrtEnv**); };
template <> struct Sig<DisableTelemetryEvents> { using T = Status (*)(const OrtEnv*); };
template <> struct Sig<CreateSessionFromArray> {
  using T = Status (*)(const OrtEnv*, const void*, std::size_t, const OrtSessionOptions*,
                       OrtSession**);
};
template <> struct Sig<Run> {
  using T = Status (*)(OrtSession*, const OrtRunOptions*, const char* const*,
                       const OrtValue* const*, std::size_t, const char* const*, std::size_t,
                       OrtValue**);
};
template <> struct Sig<CreateSessionOptions> { using T = Status (*)(OrtSessionOptions**); };
template <> struct Sig<SetIntraOpNumThreads> { using T = Status (*)(OrtSessionOptions*, int); };
template <> struct Sig<SessionGetOutputCount> {
  using T = Status (*)(const OrtSession*, std::size_t*);
};
template <> struct Sig<SessionGetOutputName> {
  using T = Status (*)(const OrtSession*, std::size_t, OrtAllocator*, char**);
};
template <> struct Sig<CreateTensorWithDataAsOrtValue> {
  using T = Status (*)(const OrtMemoryInfo*, void*, std::size_t, const std::int64_t*, std::size_t,
                       int, OrtValue**);
};
template <> struct Sig<GetTensorMutableData> { using T = Status (*)(OrtValue*, void**); };
template <> struct Sig<GetTensorElementType> {
  using T = Status (*)(const OrtTensorTypeAndShapeInfo*, int*);
};
template <> struct Sig<GetTensorShapeElementCount> {
  using T = Status (*)(const OrtTensorTypeAndShapeInfo*, std::size_t*);
};
template <> struct Sig<GetTensorTypeAndShape> {
  using T = Status (*)(const OrtValue*, OrtTensorTypeAndShapeInfo**);
};
template <> struct Sig<CreateCpuMemoryInfo> { using T = Status (*)(int, int, OrtMemoryInfo**); };
template <> struct Sig<AllocatorFree> { using T = Status (*)(OrtAllocator*, void*); };
template <> struct Sig<GetAllocatorWithDefaultOptions> { using T = Status (*)(OrtAllocator**); };
template <> struct Sig<ReleaseStatus> { using T = void (*)(OrtStatus*); };
template <> struct Sig<ReleaseMemoryInfo> { using T = void (*)(OrtMemoryInfo*); };
template <> struct Sig<ReleaseSession> { using T = void (*)(OrtSession*); };
template <> struct Sig<ReleaseValue> { using T = void (*)(OrtValue*); };
template <> struct Sig<ReleaseTensorTypeAndShapeInfo> {
  using T = void (*)(OrtTensorTypeAndShapeInfo*);
};
template <> struct Sig<ReleaseSessionOptions> { using T = void (*)(OrtSessionOptions*); };

using Table = void (*const*)();

template <Entry E>
typename Sig<E>::T fn(Table api) {
  return reinterpret_cast<typename Sig<E>::T>(api[E]);
}

// The library is loaded once per process and never unloaded: the runtime keeps threads and
// globals that do not survive dlclose. Its environment too is made once and kept to the end of
// the process: the runtime tears a released environment down after letting go of its own lock,
// and a voice thread making the next one meanwhile (a new engine as the last one's thread ends)
// would be refused a second default logging manager, switching speech off for the rest of the run.
struct Library {
  std::mutex lock;
  Table api = nullptr;
  OrtEnv* env = nullptr;
};

Library& library() {
  static Library lib;
  return lib;
}

std::variant<Table, std::string> open_runtime(const std::filesystem::path& path,
                                              const std::filesystem::path& name) {
  Library& lib = library();
  std::lock_guard guard(lib.lock);
  if (lib.api) return lib.api;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return fmt::format("cannot load the runtime library {}: {}", name.string(), why ? why : "");
  }
  const auto base_fn = reinterpret_cast<const OrtApiBase* (*)()>(dlsym(handle, "OrtGetApiBase"));
  if (!base_fn) return fmt::format("{} does not export OrtGetApiBase", name.string());
  const OrtApiBase* base = base_fn();
  const char* version = base ? base->get_version_string() : nullptr;
  const std::string text = version ? version : "";
  // Only the second number matters: 1.17 brought the API version we ask for.
  const std::size_t dot = text.find('.');
  const std::size_t end = dot == std::string::npos ? dot : text.find('.', dot + 1);
  const std::string minor =
      dot == std::string::npos ? "" : text.substr(dot + 1, end == std::string::npos ? end : end - dot - 1);
  if (minor.empty() || minor.size() > 6 || minor.find_first_not_of("0123456789") != std::string::npos) {
    return fmt::format("the runtime library reports a malformed version \"{}\"", text);
  }
  if (std::stoi(minor) <= 16) {
    return fmt::format("the runtime library is version {}; 1.17 or later is needed", text);
  }
  const auto api = static_cast<Table>(base->get_api(kApiVersion));
  if (!api) return fmt::format("the runtime library {} does not offer API version 17", text);
  lib.api = api;
  return api;
}

// The runtime's message of a failed call, releasing the status; empty on success.
std::string failure(Table api, Status status) {
  if (!status) return {};
  const char* message = fn<GetErrorMessage>(api)(status);
  std::string text = message && *message ? message : "ONNX Runtime error";
  fn<ReleaseStatus>(api)(status);
  return text;
}

// The process's one environment, "quorvane", made at the first call that finds none.
std::variant<OrtEnv*, std::string> environment(Table api) {
  Library& lib = library();
  std::lock_guard guard(lib.lock);
  if (lib.env) return lib.env;
  std::string e = failure(api, fn<CreateEnv>(api)(kLogError, "quorvane", &lib.env));
  if (!e.empty()) {
    lib.env = nullptr;
    return e;
  }
  (void)failure(api, fn<DisableTelemetryEvents>(api)(lib.env));
  return lib.env;
}

}  // namespace

struct SpeechModel::Session {
  Table api = nullptr;
  OrtSession* session = nullptr;
  OrtMemoryInfo* memory = nullptr;
  std::vector<std::string> outputs;
  ~Session() {
    if (memory) fn<ReleaseMemoryInfo>(api)(memory);
    if (session) fn<ReleaseSession>(api)(session);
  }
};

SpeechModel::SpeechModel(std::unique_ptr<Session> session) : session_(std::move(session)) {}
SpeechModel::~SpeechModel() = default;

std::variant<std::unique_ptr<SpeechModel>, std::string> SpeechModel::load(
    const std::filesystem::path& library, const std::filesystem::path& library_name,
    std::span<const std::uint8_t> model, int threads) {
  auto opened = open_runtime(library, library_name);
  if (auto* error = std::get_if<std::string>(&opened)) return *error;
  auto s = std::make_unique<Session>();
  Table api = s->api = std::get<Table>(opened);

  const auto made = environment(api);
  if (const auto* error = std::get_if<std::string>(&made)) return *error;
  OrtEnv* const env = std::get<OrtEnv*>(made);
  OrtSessionOptions* options = nullptr;
  std::string e = failure(api, fn<CreateSessionOptions>(api)(&options));
  if (e.empty()) e = failure(api, fn<SetIntraOpNumThreads>(api)(options, threads));
  // From memory, not from the path: the file was read the safe way (a regular file of bounded
  // size), where the runtime's own open would wait for ever on a FIFO.
  if (e.empty()) {
    e = failure(api, fn<CreateSessionFromArray>(api)(env, model.data(), model.size(), options,
                                                     &s->session));
  }
  if (options) fn<ReleaseSessionOptions>(api)(options);
  if (e.empty()) e = failure(api, fn<CreateCpuMemoryInfo>(api)(kArenaAllocator, kMemTypeDefault, &s->memory));
  if (!e.empty()) return e;

  std::size_t count = 0;
  OrtAllocator* allocator = nullptr;
  e = failure(api, fn<SessionGetOutputCount>(api)(s->session, &count));
  if (e.empty()) e = failure(api, fn<GetAllocatorWithDefaultOptions>(api)(&allocator));
  for (std::size_t i = 0; e.empty() && i < count; ++i) {
    char* name = nullptr;
    e = failure(api, fn<SessionGetOutputName>(api)(s->session, i, allocator, &name));
    if (name) {
      s->outputs.emplace_back(name);
      (void)failure(api, fn<AllocatorFree>(api)(allocator, name));
    }
  }
  if (!e.empty()) return e;
  return std::unique_ptr<SpeechModel>(new SpeechModel(std::move(s)));
}

std::optional<std::vector<float>> SpeechModel::run(std::span<const std::int64_t> tokens,
                                                   std::span<const float, 256> style, float speed) {
  Session& s = *session_;
  Table api = s.api;
  std::size_t audio = s.outputs.size();
  for (std::size_t i = 0; i < s.outputs.size(); ++i) {
    if (s.outputs[i] == "audio") audio = i;
  }
  if (audio == s.outputs.size()) return std::nullopt;

  // The runtime reads the inputs in place; they outlive the run.
  std::vector<std::int64_t> token_data(tokens.begin(), tokens.end());
  std::vector<float> style_data(style.begin(), style.end());
  float speed_data = speed;
  const std::int64_t token_shape[] = {1, static_cast<std::int64_t>(token_data.size())};
  const std::int64_t style_shape[] = {1, 256};
  const std::int64_t speed_shape[] = {1};

  OrtValue* inputs[3] = {};
  std::vector<OrtValue*> outputs(s.outputs.size(), nullptr);
  const auto release = [&] {
    for (OrtValue* v : inputs) if (v) fn<ReleaseValue>(api)(v);
    for (OrtValue* v : outputs) if (v) fn<ReleaseValue>(api)(v);
  };
  const auto make = fn<CreateTensorWithDataAsOrtValue>(api);
  std::string e = failure(api, make(s.memory, token_data.data(), token_data.size() * sizeof(std::int64_t),
                                    token_shape, 2, kElementInt64, &inputs[0]));
  if (e.empty()) {
    e = failure(api, make(s.memory, style_data.data(), style_data.size() * sizeof(float), style_shape,
                          2, kElementFloat, &inputs[1]));
  }
  if (e.empty()) {
    e = failure(api, make(s.memory, &speed_data, sizeof speed_data, speed_shape, 1, kElementFloat,
                          &inputs[2]));
  }
  std::vector<const char*> output_names;
  for (const std::string& name : s.outputs) output_names.push_back(name.c_str());
  const char* input_names[] = {"tokens", "style", "speed"};
  if (e.empty()) {
    e = failure(api, fn<Run>(api)(s.session, nullptr, input_names, inputs, 3, output_names.data(),
                                  output_names.size(), outputs.data()));
  }
  std::optional<std::vector<float>> samples;
  OrtTensorTypeAndShapeInfo* info = nullptr;
  if (e.empty()) e = failure(api, fn<GetTensorTypeAndShape>(api)(outputs[audio], &info));
  int type = 0;
  std::size_t count = 0;
  if (e.empty()) e = failure(api, fn<GetTensorElementType>(api)(info, &type));
  if (e.empty()) e = failure(api, fn<GetTensorShapeElementCount>(api)(info, &count));
  if (info) fn<ReleaseTensorTypeAndShapeInfo>(api)(info);
  void* data = nullptr;
  if (e.empty() && type == kElementFloat) {
    e = failure(api, fn<GetTensorMutableData>(api)(outputs[audio], &data));
    if (e.empty() && (data || count == 0)) {
      const auto* values = static_cast<const float*>(data);
      samples.emplace(values, values + count);
    }
  }
  release();
  return samples;
}

}  // namespace qv::voice_engine
