// voice_speed: how long the voice thread's own work takes, without a real speech model.
//
// Usage: voice_speed [--runs N (1..1000, default 20)]
// 1. Phonemisation of every voiced line of the campaign and every acknowledgement and announcer
//    line, with a lexicon that knows all their words (each word spelled as its own phonemes, so
//    the rules and the look-ups do the work they do with a real lexicon). Best of N runs, in ms.
// 2. One line ("Hello, world.") through the voice thread with the tiny stand-in model that
//    python3-onnx builds (skipped when it is missing): first the model load and the line, then
//    the same line again with the model loaded.
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cli.h"
#include "qv_base/process_start.h"
#include "qv_data/cast.h"
#include "qv_game/app/voice_tools.h"
#include "qv_game/voice/phonemes.h"
#include "qv_game/voice/speech_model.h"
#include "qv_game/voice/voice_engine.h"
#include "qv_game/voice/voice_thread.h"
#include "qv_game/voice_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<std::string> spoken_lines() {
  std::vector<std::string> lines;
  for (const qv::cast::VoicedLine& line : qv::cast::all_voiced_lines()) lines.push_back(line.text);
  for (const qv::cast::AckSet& set : qv::cast::ack_table()) {
    for (const auto* kind : {&set.select, &set.move, &set.attack, &set.ready, &set.annoyed}) {
      lines.insert(lines.end(), kind->begin(), kind->end());
    }
    for (std::string_view event : qv::cast::kAnnouncerEvents) {
      lines.emplace_back(qv::cast::announcer_line(set.faction, event));
    }
  }
  return lines;
}

// A line through a fresh voice thread; milliseconds until its answer.
double one_line(const std::filesystem::path& assets, const qv::VoiceRequest& request) {
  const auto start = Clock::now();
  auto engine = qv::voice_engine::start(assets);
  while (!engine->request(request) && !engine->off_reason()) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (engine->off_reason()) return -1.0;
  return ms_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  qv::process::prepare(qv::process::Screen::None);
  std::uint64_t runs = 20;
  const qv::cli::NumberFlag flags[] = {{"--runs", 1000, &runs}};
  if (!qv::cli::parse_flags(argc, argv, flags) || runs == 0) {
    std::fputs("usage: voice_speed [--runs N (1..1000)]\n", stderr);
    return 2;
  }

  const std::vector<std::string> lines = spoken_lines();
  qv::voice_engine::Lexicon lexicon;
  for (const std::string& line : lines) {
    std::vector<std::string> words;
    qv::app::collect_words(words, line);
    for (std::string& word : words) lexicon.emplace(word, word);
  }
  double best = 1e30;
  std::size_t spoken = 0;
  for (std::uint64_t r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    spoken = 0;
    for (const std::string& line : lines) spoken += qv::voice_engine::phonemize(lexicon, line) ? 1 : 0;
    best = std::min(best, ms_since(start));
  }
  fmt::print("phonemise: {} lines ({} spoken), {} words in the lexicon: {:.2f} ms\n", lines.size(),
             spoken, lexicon.size(), best);

  qv::test::ScratchDir dir;
  const auto assets = dir / "assets";
  if (!qv::test::make_test_model(assets / "voice/kokoro.onnx")) {
    fmt::print("synthesis: skipped (python3-onnx is not installed)\n");
    return 0;
  }
  qv::test::write_speech_files(assets / "voice");
  setenv("QV_ORT", qv::test::test_runtime_library(), 0);
  const std::string text = "Hello, world.";
  qv::VoiceRequest request{qv::voice_engine::clip_key("am_michael", "radio", text), text,
                           "am_michael", "radio", 1.0f};
  const double first = one_line(assets, request);
  std::filesystem::remove_all(dir / "voice_cache");
  auto engine = qv::voice_engine::start(assets);
  // The model loads on the first miss; time a second, different line once it is loaded.
  while (!engine->request(request) && !engine->off_reason()) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  qv::VoiceRequest again = request;
  again.text = "Hello, world!";
  again.key = qv::voice_engine::clip_key("am_michael", "radio", again.text);
  const auto start = Clock::now();
  while (!engine->request(again) && !engine->off_reason()) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double loaded = ms_since(start);
  const double cached = one_line(assets, request);
  if (first < 0.0 || engine->off_reason()) {
    fmt::print("synthesis: speech is off\n");
    return 1;
  }
  fmt::print("synthesis (test model): load and first line {:.1f} ms, a line with the model loaded "
             "{:.1f} ms, a cache hit on a fresh thread {:.2f} ms\n",
             first, loaded, cached);
  return 0;
}
