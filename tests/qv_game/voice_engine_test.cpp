// The voice engine: front-end bookkeeping, the voice thread's cache, loading and failures, and
// synthesis with a tiny stand-in model.
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include "qv_base/text.h"
#include "qv_game/voice/wav.h"
#include "qv_game/voice/library_file.h"
#include "qv_game/voice/voice_engine.h"
#include "qv_game/voice/voice_thread.h"
#include "../common/run_program.h"
#include "voice_fixtures.h"

namespace {

namespace ve = qv::voice_engine;
using qv::VoiceRequest;
using qv::VoiceResult;

VoiceRequest line(std::string text, std::string voice = "am_michael", std::string effect = "radio") {
  return {ve::clip_key(voice, effect, text), std::move(text), std::move(voice), std::move(effect),
          1.0f};
}

// Runs the voice thread over the requests to the end and returns its answers.
std::vector<VoiceResult> serve(const std::filesystem::path& assets, std::vector<VoiceRequest> requests) {
  auto [tx, rx] = ve::make_channel<VoiceRequest>();
  auto [result_tx, result_rx] = ve::make_channel<VoiceResult>();
  for (VoiceRequest& r : requests) tx.send(std::move(r));
  { auto closed = std::move(tx); }
  std::thread(ve::thread_main, assets, std::move(rx), std::move(result_tx)).join();
  std::vector<VoiceResult> out;
  while (auto r = result_rx.try_receive()) out.push_back(std::move(*r));
  return out;
}

std::string describe(const VoiceResult& r) {
  if (auto* d = std::get_if<qv::VoiceDone>(&r)) return "done " + d->key;
  if (auto* f = std::get_if<qv::VoiceFailed>(&r)) return "failed " + f->key;
  return "off " + std::get<qv::VoiceOff>(r).reason;
}

struct RuntimeEnv {
  explicit RuntimeEnv(const std::string& path) { setenv("QV_ORT", path.c_str(), 1); }
  ~RuntimeEnv() { unsetenv("QV_ORT"); }
};

TEST(VoiceEngine, FrontEndSendsEachLineOnceAndKeepsFinishedClips) {
  auto [tx, thread_rx] = ve::make_channel<VoiceRequest>();
  auto [thread_tx, rx] = ve::make_channel<VoiceResult>();
  qv::SynthEngine engine(std::move(tx), std::move(rx));
  const auto sent = [&] {
    std::vector<std::string> keys;
    while (auto r = thread_rx.try_receive()) keys.push_back(r->key);
    return keys;
  };

  EXPECT_FALSE(engine.request(line("a")));
  EXPECT_FALSE(engine.request(line("a")));
  EXPECT_FALSE(engine.request(line("b")));
  EXPECT_EQ(sent(), (std::vector<std::string>{line("a").key, line("b").key}));

  auto clip = std::make_shared<qv::SoundClip>();
  thread_tx.send(qv::VoiceDone{line("a").key, clip});
  thread_tx.send(qv::VoiceFailed{line("b").key});
  EXPECT_EQ(engine.request(line("a")), clip);
  EXPECT_EQ(engine.request(line("a")), clip);
  EXPECT_FALSE(engine.request(line("b")));  // failed: asked for again
  EXPECT_EQ(sent(), std::vector<std::string>{line("b").key});
  EXPECT_EQ(engine.pending_count(), 1u);

  thread_tx.send(qv::VoiceOff{"model.onnx not found"});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(engine.request(line("c")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "voice engine off: model.onnx not found\n");
  EXPECT_EQ(engine.off_reason(), "model.onnx not found");
  EXPECT_EQ(engine.pending_count(), 0u);
  EXPECT_EQ(engine.request(line("a")), clip);  // finished lines outlive the off switch
  EXPECT_TRUE(sent().empty());
}

TEST(VoiceEngine, VoicesFile) {
  using qv::test::voices_file;
  const auto names = [](const ve::Loaded<ve::StyleMap>& loaded) {
    if (auto* e = std::get_if<ve::LoadError>(&loaded)) return "error " + e->message;
    std::vector<std::string> keys;
    for (const auto& [name, table] : std::get<0>(loaded)) keys.push_back(name);
    std::sort(keys.begin(), keys.end());
    std::string out;
    for (const auto& k : keys) out += k + ";";
    return out;
  };
  EXPECT_EQ(names(ve::parse_voices(voices_file({"af_a", "bf_b"}, 0.5f, 2))), "af_a;bf_b;");
  EXPECT_EQ(names(ve::parse_voices(voices_file({"af_a", "bf_b"}, 0.5f, 1))), "af_a;");
  EXPECT_EQ(names(ve::parse_voices(voices_file({"af_a"}, 0.5f, 2))), "error voices.bin: short");
  // A count that no file could back is refused before anything is set aside for it.
  EXPECT_EQ(names(ve::parse_voices(voices_file({"af_a"}, 0.5f, 0xFFFFFFFF))),
            "error voices.bin: short");
  EXPECT_EQ(names(ve::parse_voices(voices_file({}, 0.5f, 0))), "");
  auto bad = voices_file({}, 0.5f, 0);
  bad[0] = 'X';
  EXPECT_EQ(names(ve::parse_voices(bad)), "error voices.bin: bad header");
  EXPECT_EQ(names(ve::parse_voices(std::vector<std::uint8_t>{'Q', 'V', 'V', 'O', 0})),
            "error voices.bin: bad header");
  EXPECT_EQ(names(ve::parse_voices(voices_file({std::string("a\xFF\0b", 4)}, 0.5f, 1))),
            std::string("a\uFFFD\0b;", 7));
  // A character cut short is one replacement, as in every other repaired text.
  EXPECT_EQ(names(ve::parse_voices(voices_file({"a\xE2\x82" "b"}, 0.5f, 1))), "a\uFFFDb;");
}

TEST(VoiceEngine, WithoutARuntimeSpeechGoesOffButTheCacheStillAnswers) {
  qv::test::ScratchDir dir;
  const auto assets = dir / "assets";
  qv::test::write_file(assets / "voice/kokoro.onnx", "model");
  const auto cache = dir / "voice_cache";
  const VoiceRequest hit = line("cached"), empty = line("empty"), miss = line("miss"),
                     cut = line("cut");
  auto wav = qv::voice_engine::encode_voice_wav(std::vector<float>{0.5f});
  ASSERT_EQ(wav.size(), 46u);
  qv::test::write_file(cache / (hit.key + ".wav"), wav);
  wav.resize(44);
  qv::test::write_file(cache / (empty.key + ".wav"), wav);
  // Two samples promised, one there: a line cut short is no line.
  auto cut_wav = qv::voice_engine::encode_voice_wav(std::vector<float>{0.5f, 0.5f});
  cut_wav.resize(46);
  qv::test::write_file(cache / (cut.key + ".wav"), cut_wav);

  const std::string missing = (dir / "no_runtime.so").string();
  RuntimeEnv runtime(missing);
  VoiceRequest bad_key = line("x");
  bad_key.key = "../escape";
  const auto results = serve(assets, {hit, miss, empty, cut, hit, bad_key});
  std::vector<std::string> got;
  for (const auto& r : results) got.push_back(describe(r));
  EXPECT_EQ(got, (std::vector<std::string>{"done " + hit.key, "off " + missing + " not found",
                                           "failed " + empty.key, "failed " + cut.key,
                                           "done " + hit.key, "failed ../escape"}));
  const auto& clip = *std::get<qv::VoiceDone>(results[0]).clip;
  EXPECT_EQ(clip.sample_rate, 24000u);
  EXPECT_EQ(clip.channels, 1u);
  EXPECT_EQ(clip.samples, std::vector<float>{16000.0f / 32768.0f});
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.wav"));
}

// A small shared library as the loader sees it: the ELF header, one loadable segment over the
// first 4,096 bytes and two section headers at the end.
std::string elf_file() {
  Elf64_Ehdr h{};
  std::memcpy(h.e_ident, ELFMAG, SELFMAG);
  h.e_ident[EI_CLASS] = ELFCLASS64;
  h.e_ident[EI_DATA] = ELFDATA2LSB;
  h.e_ident[EI_VERSION] = EV_CURRENT;
  h.e_type = ET_DYN;
  h.e_machine = EM_X86_64;
  h.e_version = EV_CURRENT;
  h.e_phoff = sizeof h;
  h.e_phentsize = sizeof(Elf64_Phdr);
  h.e_phnum = 1;
  h.e_shoff = 4096;
  h.e_shentsize = sizeof(Elf64_Shdr);
  h.e_shnum = 2;
  Elf64_Phdr load{};
  load.p_type = PT_LOAD;
  load.p_filesz = load.p_memsz = 4096;
  std::string out(4096 + 2 * sizeof(Elf64_Shdr), '\0');
  std::memcpy(out.data(), &h, sizeof h);
  std::memcpy(out.data() + sizeof h, &load, sizeof load);
  return out;
}

// Why the file may not be handed to the loader; nothing when it may.
std::optional<std::string> fault_of(const std::filesystem::path& path, std::string_view sha256 = {}) {
  auto opened = ve::open_library_file(path, sha256);
  if (auto* fault = std::get_if<std::string>(&opened)) return *fault;
  return std::nullopt;
}

TEST(VoiceEngine, RuntimeLibraryFileIsCheckedBeforeLoading) {
  qv::test::ScratchDir dir;
  const std::string whole = elf_file();
  std::string elf32 = whole, wrong_magic = whole, no_program = whole;
  elf32[EI_CLASS] = ELFCLASS32;
  wrong_magic[1] = 'X';
  no_program[offsetof(Elf64_Ehdr, e_phnum)] = 0;
  const struct {
    const char* name;
    std::string bytes;
    const char* fault;  // part of the reason; empty: no fault
  } cases[] = {
      {"whole", whole, ""},
      {"no section headers", whole.substr(0, 4096), "section headers"},
      {"segment cut", whole.substr(0, 3000), "a segment ends at 4096"},
      {"program headers cut", whole.substr(0, 100), "program headers"},
      {"header cut", whole.substr(0, 40), "too short"},
      {"32-bit", elf32, "not a 64-bit"},
      {"not ELF", wrong_magic, "not an ELF file"},
      {"no program headers", no_program, "no usable program headers"},
  };
  for (const auto& c : cases) {
    qv::test::write_file(dir / "lib.so", c.bytes);
    const auto fault = fault_of(dir / "lib.so");
    if (*c.fault == '\0') {
      EXPECT_FALSE(fault) << c.name << ": " << *fault;
    } else {
      ASSERT_TRUE(fault) << c.name;
      EXPECT_NE(fault->find(c.fault), std::string::npos) << c.name << ": " << *fault;
    }
  }
  ASSERT_EQ(::mkfifo((dir / "fifo.so").c_str(), 0600), 0);
  EXPECT_EQ(fault_of(dir / "fifo.so"), "not a regular file");
  EXPECT_EQ(fault_of(dir.path()), "not a regular file");
  EXPECT_TRUE(fault_of(dir / "missing.so"));
  EXPECT_FALSE(fault_of(qv::test::test_runtime_library()));
}

// A download interrupted after the file got its full size: whole headers over zeros, which the
// loader crashed on. Only the shipped copy's pinned digest tells it from the real one; the
// user's own library (QV_ORT) is not held to it.
TEST(VoiceEngine, ShippedRuntimeWithItsSecondHalfZeroedIsRefusedBeforeLoading) {
  qv::test::ScratchDir dir;
  const std::filesystem::path real = qv::test::test_runtime_library();
  const std::uintmax_t size = std::filesystem::file_size(real);
  const auto zeroed = dir / "libonnxruntime.so.1";
  {
    std::ifstream in(real, std::ios::binary);
    std::string head(size / 2, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(head.size()));
    qv::test::write_file(zeroed, head);
    std::filesystem::resize_file(zeroed, size);  // the rest reads as zeros
  }
  const std::string_view pin = ve::pinned_runtime_sha256();
  ASSERT_EQ(pin.size(), 64u);
  EXPECT_FALSE(fault_of(zeroed)) << "the headers alone look whole";
  const auto fault = fault_of(zeroed, pin);
  ASSERT_TRUE(fault);
  EXPECT_NE(fault->find("SHA-256"), std::string::npos) << *fault;
  EXPECT_NE(fault->find(pin), std::string::npos) << *fault;
  EXPECT_FALSE(fault_of(real, pin)) << "scripts/setup fetched the pinned build";

  unsetenv("QV_ORT");
  const ve::RuntimeLibrary shipped = ve::runtime_library();
  EXPECT_EQ(shipped.path.filename(), "libonnxruntime.so.1");
  EXPECT_EQ(shipped.sha256, pin);
  RuntimeEnv own(zeroed.string());
  const ve::RuntimeLibrary chosen = ve::runtime_library();
  EXPECT_EQ(chosen.path, zeroed);
  EXPECT_TRUE(chosen.sha256.empty());
}

// The loader is handed the file whose digest was read, not whatever the path names after the
// check: another file renamed over the checked one is not what it opens.
TEST(VoiceEngine, TheLoaderOpensTheFileThatWasChecked) {
  qv::test::ScratchDir dir;
  const auto shipped = dir / "libonnxruntime.so.1";
  std::filesystem::create_symlink(qv::test::test_runtime_library(), shipped);
  auto opened = ve::open_library_file(shipped, ve::pinned_runtime_sha256());
  ASSERT_TRUE(std::holds_alternative<ve::LibraryFile>(opened)) << std::get<std::string>(opened);
  struct stat checked {};
  ASSERT_EQ(::stat(shipped.c_str(), &checked), 0);

  qv::test::write_file(dir / "other.so", elf_file());
  std::filesystem::rename(dir / "other.so", shipped);
  struct stat other {};
  ASSERT_EQ(::stat(shipped.c_str(), &other), 0);
  ASSERT_NE(other.st_ino, checked.st_ino);
  struct stat loaded {};
  ASSERT_EQ(::stat(std::get<ve::LibraryFile>(opened).descriptor_path().c_str(), &loaded), 0);
  EXPECT_EQ(loaded.st_dev, checked.st_dev);
  EXPECT_EQ(loaded.st_ino, checked.st_ino);
}

// ... and the voice thread hands the loader that descriptor, not the path again. Seen in the
// game's own `--say` beside its shipped copy, in a fresh process (the runtime is loaded once per
// process), whose loader names every file it is given (LD_DEBUG). The model file holds no model:
// the runtime is loaded before the model is read, and speech then goes off.
TEST(VoiceEngine, TheVoiceThreadLoadsTheShippedRuntimeThroughTheCheckedDescriptor) {
  qv::test::ScratchDir dir;
  qv::test::write_file(dir / "assets/voice/kokoro.onnx", "model");
  const qv::test::ProgramRun run =
      qv::test::run_program({QV_GAME_PROGRAM, "--say", "Hello", "compact", "out.wav"},
                            {{"QV_ORT", std::nullopt}, {"LD_DEBUG", "files"}}, dir.path());
  // The loader's lines for the files opened while running, and the game's own.
  std::string said;
  for (const std::string_view text : qv::split_lines(run.output)) {
    const bool loader = text.starts_with(' ');
    if (loader && text.find("dynamically loaded") == std::string_view::npos) continue;
    said += text;
    said += '\n';
  }
  ASSERT_FALSE(run.timed_out) << said;
  EXPECT_EQ(run.exit_status, 1) << said;
  EXPECT_NE(said.find("engine off: "), std::string::npos) << said;
  EXPECT_NE(said.find("file=/proc/self/fd/"), std::string::npos) << said;
  EXPECT_EQ(said.find("libonnxruntime.so.1 [0];  dynamically loaded"), std::string::npos) << said;
}

// A runtime library cut short used to kill the process with SIGBUS inside the loader, and a FIFO
// in the model's place held the voice thread for ever: both now switch speech off.
TEST(VoiceEngine, UnusableRuntimeOrModelFilesSwitchSpeechOff) {
  qv::test::ScratchDir dir;
  const auto assets = dir / "assets";
  const auto model = assets / "voice/kokoro.onnx";
  qv::test::write_speech_files(assets / "voice");
  const auto cut_library = dir / "libonnxruntime.so.1";
  {
    std::ifstream in(qv::test::test_runtime_library(), std::ios::binary);
    std::string head(1 << 20, '\0');  // the headers and a part of the first segments
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(head.size()));
    qv::test::write_file(cut_library, head);
  }
  const struct {
    const char* name;
    std::filesystem::path library;
    bool fifo_model;
    std::string reason;  // a prefix of the off reason
  } cases[] = {
      {"cut library", cut_library, false,
       "cannot load the runtime library " + cut_library.string() + ": cut short"},
      {"FIFO model", qv::test::test_runtime_library(), true,
       model.string() + ": not a regular file"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(model);
    if (c.fifo_model) {
      ASSERT_EQ(::mkfifo(model.c_str(), 0600), 0);
    } else {
      qv::test::write_file(model, "model");
    }
    RuntimeEnv runtime(c.library.string());
    auto answers = std::async(std::launch::async, [&] { return serve(assets, {line("Hello")}); });
    if (answers.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << ": the voice thread is stuck";
      // Opening the FIFO's other end and closing it again lets a blocked reader see its end.
      const int fd = ::open(model.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    const auto results = answers.get();
    ASSERT_EQ(results.size(), 1u) << c.name;
    const auto* off = std::get_if<qv::VoiceOff>(&results[0]);
    ASSERT_TRUE(off) << c.name << ": " << describe(results[0]);
    EXPECT_TRUE(off->reason.starts_with(c.reason)) << off->reason;
  }
}

class VoiceModelTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!qv::test::make_test_model(assets / "voice/kokoro.onnx")) {
      GTEST_SKIP() << "python3-onnx is not installed";
    }
    qv::test::write_speech_files(assets / "voice");
  }
  qv::test::ScratchDir dir;
  std::filesystem::path assets = dir / "assets";
  RuntimeEnv runtime{qv::test::test_runtime_library()};
};

TEST_F(VoiceModelTest, SynthesisesCachesAndAnswersFromTheCache) {
  auto engine = ve::start(assets);
  const VoiceRequest hello = line("Hello, world.");
  // The first request only starts the work: the model loads on the voice thread.
  EXPECT_FALSE(engine->request(hello));
  EXPECT_EQ(engine->pending_count(), 1u);
  qv::ClipRef clip;
  for (int i = 0; i < 3000 && !clip && !engine->off_reason(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    clip = engine->request(hello);
  }
  ASSERT_TRUE(clip) << engine->off_reason().value_or("timed out");
  ASSERT_GE(clip->samples.size(), 6000u);
  for (std::size_t i = clip->samples.size() - 6000; i < clip->samples.size(); ++i) {
    ASSERT_EQ(clip->samples[i], 0.0f);
  }
  float peak = 0.0f;
  for (float x : clip->samples) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.1f);
  EXPECT_LE(peak, 0.8901f);

  const auto file = dir / "voice_cache" / (hello.key + ".wav");
  const std::string bytes = qv::test::read_text(file);
  ASSERT_EQ(bytes.size(), 44 + 2 * clip->samples.size());
  const auto back = qv::voice_engine::decode_voice_wav(
      std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_TRUE(back);
  EXPECT_NEAR((*back)[100], clip->samples[100] * 32000.0f / 32768.0f, 1.0f / 32768.0f);

  // A cached line cut short is made again, whole, and written over the short file.
  std::filesystem::resize_file(file, bytes.size() / 2);
  const auto remade = serve(assets, {hello});
  ASSERT_EQ(remade.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<qv::VoiceDone>(remade[0])) << describe(remade[0]);
  EXPECT_EQ(std::get<qv::VoiceDone>(remade[0]).clip->samples.size(), clip->samples.size());
  EXPECT_EQ(std::filesystem::file_size(file), bytes.size());

  // Without the model the same line still comes back, from the cache; other lines fail or,
  // with the model gone, switch speech off.
  std::filesystem::remove(assets / "voice/kokoro.onnx");
  const auto results = serve(assets, {hello, line("Hello")});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(std::get<qv::VoiceDone>(results[0]).clip->samples, *back);
  EXPECT_EQ(describe(results[1]),
            "off " + (assets / "voice/kokoro.onnx").string() + " not found");
}

TEST_F(VoiceModelTest, RequestsThatCannotBeSpokenFail) {
  VoiceRequest gb = line("Hello cat", "bm_fable");  // cat is only in the US lexicon
  VoiceRequest both = line("Hello cat", "am_michael, bm_fable");
  VoiceRequest unknown_voice = line("Hello", "af_nobody");
  VoiceRequest unknown_word = line("Hello xyzzy");
  VoiceRequest big_number = line("1000");
  const auto results = serve(assets, {gb, both, unknown_voice, unknown_word, big_number});
  std::vector<std::string> got;
  for (const auto& r : results) got.push_back(describe(r));
  EXPECT_EQ(got, (std::vector<std::string>{"failed " + gb.key, "done " + both.key,
                                           "failed " + unknown_voice.key,
                                           "failed " + unknown_word.key,
                                           "failed " + big_number.key}));
}

// A voice thread that loads the model while the last one is ending, as the next test's did while
// an engine dropped by the test before wound down: the line is made every time. The runtime
// finished tearing down the environment of the last model after letting go of its lock, and
// refused the one the next thread made meanwhile (a second default logging manager), which
// switched speech off about one round in fifty.
TEST_F(VoiceModelTest, AVoiceThreadLoadingAsTheLastOneEndsMakesItsLine) {
  for (int round = 0; round < 100; ++round) {
    std::filesystem::remove_all(dir / "voice_cache");  // both lines are made by the model
    auto [tx, rx] = ve::make_channel<VoiceRequest>();
    auto [result_tx, result_rx] = ve::make_channel<VoiceResult>();
    std::thread ending(ve::thread_main, assets, std::move(rx), std::move(result_tx));
    tx.send(line("Hello, world."));
    const std::optional<VoiceResult> first = result_rx.receive();
    ASSERT_TRUE(first && std::holds_alternative<qv::VoiceDone>(*first)) << "round " << round;
    { auto closed = std::move(tx); }  // the thread ends, letting its model go...
    const auto next = serve(assets, {line("Hello world")});  // ...as this one loads its own
    ending.join();
    ASSERT_EQ(next.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<qv::VoiceDone>(next[0]))
        << "round " << round << ": " << describe(next[0]);
  }
}

TEST_F(VoiceModelTest, DamagedSpeechFilesSwitchSpeechOff) {
  const auto voice = assets / "voice";
  const struct {
    const char* file;
    std::string bytes;
    std::string reason;  // a prefix of the off reason
  } cases[] = {
      {"vocab.txt", "a\t1\n\xC3\x28", (voice / "vocab.txt").string() + ": "},
      {"lex_us.txt", "\xFF", (voice / "lex_us.txt").string() + ": "},
      {"lex_gb.txt", "", (voice / "lex_gb.txt").string() + ": "},  // removed below
      {"voices.bin", "QVV", "voices.bin: bad header"},
      {"voices.bin", std::string("QVVO\x02\0\0\0", 8) + std::string(600000, '\0'),
       "voices.bin: short"},
      {"kokoro.onnx", "not a model", ""},
  };
  const auto model = dir / "good.onnx";
  std::filesystem::copy_file(voice / "kokoro.onnx", model);
  for (const auto& c : cases) {
    qv::test::write_speech_files(voice);
    std::filesystem::copy_file(model, voice / "kokoro.onnx",
                               std::filesystem::copy_options::overwrite_existing);
    if (c.bytes.empty()) {
      std::filesystem::remove(voice / c.file);
    } else {
      qv::test::write_file(voice / c.file, c.bytes);
    }
    const auto results = serve(assets, {line("Hello"), line("world")});
    ASSERT_EQ(results.size(), 2u) << c.file;
    const auto* off = std::get_if<qv::VoiceOff>(&results[0]);
    ASSERT_TRUE(off) << c.file << ": " << describe(results[0]);
    EXPECT_TRUE(off->reason.starts_with(c.reason)) << off->reason;
    EXPECT_FALSE(off->reason.empty());
    EXPECT_TRUE(std::holds_alternative<qv::VoiceFailed>(results[1])) << c.file;
  }
}

TEST_F(VoiceModelTest, AModelWithoutAnAudioOutputFailsEachLine) {
  ASSERT_TRUE(qv::test::make_test_model(assets / "voice/kokoro.onnx", "noise"));
  const auto results = serve(assets, {line("Hello")});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<qv::VoiceFailed>(results[0])) << describe(results[0]);
}

}  // namespace
