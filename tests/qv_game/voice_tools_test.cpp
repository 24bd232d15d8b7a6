// The voice tools of the command line: the voice-line JSON, the word list and --say.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

#include "qv_game/app/cli.h"
#include "qv_game/app/voice_tools.h"
#include "qv_game/voice/wav.h"
#include "qv_game/voice/voice_engine.h"
#include "qv_data/cast.h"
#include "voice_fixtures.h"

namespace {

// Runs the command line in `dir` as the working directory.
int run_in(const std::filesystem::path& dir, std::vector<std::string> args) {
  // The working directory belongs to the whole process, so it is put back after the call for the
  // tests that follow. Relative names such as "lines.json" or "assets/voice" resolve inside `dir`
  // only while cli_main runs. When cli_main ends the process instead of returning, the last two
  // lines never run, so such cases belong in a death test, where only the child process is
  // affected.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const int status = qv::app::cli_main(args);
  std::filesystem::current_path(before);
  return status;
}

TEST(VoiceTools, VoiceEntries) {
  EXPECT_EQ(qv::app::json_escape("a\\\"b\n\t\r\x01\x1f\u00e9"), "a\\\\\\\"b\\n\\t\\r\\u0001\\u001f\u00e9");
  std::string out;
  // `first` is shared by the calls: the first call clears it, and a later call that finds it
  // cleared puts ",\n" before its entry. The last entry therefore ends without a comma or newline.
  bool first = true;
  qv::app::write_voice_entry(first, out, "voice/x", "cb:vance", 1.2f, "radio", "Say \"hi\"", "calm");
  qv::app::write_voice_entry(first, out, "voice/y", "parler:vance", 0.9f, "clean", "a\\", "");
  EXPECT_FALSE(first);
  const std::string vance(qv::app::speaker_description("parler:vance"));
  EXPECT_EQ(out,
            "  {\"file\": \"voice/x\", \"voice\": \"cb:vance\", \"speed\": 1.20, \"fx\": \"radio\", "
            "\"desc\": \"\", \"mood\": \"calm\", \"text\": \"Say \\\"hi\\\"\"},\n"
            "  {\"file\": \"voice/y\", \"voice\": \"parler:vance\", \"speed\": 0.90, \"fx\": \"clean\", "
            "\"desc\": \"" + vance + "\", \"mood\": \"\", \"text\": \"a\\\\\"}");
  // Without this check the comparison above would also pass if the lookup returned nothing, since
  // both sides would then hold an empty "desc".
  EXPECT_FALSE(vance.empty());
  EXPECT_FALSE(qv::app::speaker_description("parler:kade").empty());
  EXPECT_FALSE(qv::app::speaker_description("parler:cantor").empty());
  EXPECT_TRUE(qv::app::speaker_description("parler:other").empty());
}

TEST(VoiceTools, ExportVoiceIsValidJsonWithEveryClipOnce) {
  qv::test::ScratchDir dir;
  testing::internal::CaptureStderr();
  // The export takes precedence over --say: "x" is not spoken, and stderr holds the export message
  // alone.
  EXPECT_EQ(run_in(dir.path(), {"--say", "x", "--export-voice", "lines.json"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "wrote lines.json\n");
  const std::string text = qv::test::read_text(dir / "lines.json");
  ASSERT_TRUE(text.starts_with("[\n  {\"file\": "));
  ASSERT_TRUE(text.ends_with("}\n]\n"));
  std::set<std::string> files;
  std::size_t entries = 0;
  // The searched pattern is 9 characters long, so `at + 9` is the first character of the name.
  // Spoken text cannot produce a false match, because write_voice_entry escapes the quotes inside
  // values.
  for (std::size_t at = text.find("\"file\": \""); at != std::string::npos;
       at = text.find("\"file\": \"", at + 1)) {
    ++entries;
    const std::size_t from = at + 9;
    files.insert(text.substr(from, text.find('"', from) - from));
  }
  // The set drops repeated names, so equal counts mean that no two entries share a file.
  EXPECT_EQ(files.size(), entries);
  // The entries beyond all_voiced_lines() are counted by a fixed number, which has to change
  // whenever one of them is added or removed.
  EXPECT_EQ(entries, qv::cast::all_voiced_lines().size() + 156u);
  EXPECT_TRUE(files.count("barks/compact_select_0"));
  EXPECT_TRUE(files.count("announcer/synod_defeat"));
  if (!qv::test::python_onnx_available()) GTEST_SKIP() << "no python3 to parse the JSON";
  // Python exits with a nonzero status both when the JSON does not parse and when the array length
  // differs from the count found by the text search.
  const std::string check = "/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                            "sys.exit(0 if len(d) == " + std::to_string(entries) +
                            " else 1)' " + (dir / "lines.json").string();
  EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST(VoiceTools, Words) {
  std::vector<std::string> words;
  qv::app::collect_words(words, "Research complete: {name}.");
  qv::app::collect_words(words, "Galen's Rest, 'tis a - b \u201Cquoted\u201D well-known \u039F\u0394\u039F\u03A3");
  qv::app::collect_words(words, "NAME complete");
  // Words are lowercased and kept in order of first appearance, so "NAME complete" adds nothing.
  // Apostrophes and hyphens stay inside a word, but the leading one of 'tis goes, while a lone "-"
  // counts as a word. The Greek capitals end in a final sigma (U+03C2), which a plain
  // letter-by-letter lowering would miss.
  EXPECT_EQ(words, (std::vector<std::string>{"research", "complete", "name", "galen's", "rest", "tis",
                                             "a", "-", "b", "quoted", "well-known",
                                             "\u03BF\u03B4\u03BF\u03C2"}));

  qv::test::ScratchDir dir;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_in(dir.path(), {"--export-words"}), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string text = qv::test::read_text(dir / "words.txt");
  ASSERT_FALSE(text.empty());
  // There is no newline after the last word, hence the + 1 when words are counted by newlines
  // below.
  EXPECT_NE(text.back(), '\n');
  const std::size_t count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  EXPECT_EQ(said, "wrote " + std::to_string(count) + " words to words.txt\n");
  EXPECT_TRUE(text.starts_with("name\ncomplete\nat\nsystem\nresearch\nour\nbase\nis\nunder\nattack\n"));
  EXPECT_NE(text.find("\nlevel\n"), std::string::npos);
  EXPECT_NE(text.find("\ngalen's\nrest\n"), std::string::npos);
}

TEST(VoiceTools, SayWritesTheLineAndThenAnswersFromTheCache) {
  qv::test::ScratchDir dir;
  if (!qv::test::make_test_model(dir / "assets/voice/kokoro.onnx")) {
    GTEST_SKIP() << "python3-onnx is not installed";
  }
  qv::test::write_speech_files(dir / "assets/voice");
  // The variable is set for the whole process, so it is removed again at the end of the test.
  setenv("QV_ORT", qv::test::test_runtime_library(), 1);
  testing::internal::CaptureStderr();
  const int status = run_in(dir.path(), {"--say", "Hello, world.", "compact", "out.wav"});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0) << said;
  EXPECT_NE(said.find(" s of voice in "), std::string::npos) << said;
  const std::string wav = qv::test::read_text(dir / "out.wav");
  // 44 bytes of header plus 6000 closing samples of 2 bytes each; anything beyond that is the
  // speech itself.
  ASSERT_GT(wav.size(), 44u + 12000u);
  // WAV fields are little-endian. Going through unsigned char matters: 24000 is stored as C0 5D,
  // and a signed C0 would spread its sign bit over the upper bits.
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(wav[at]) |
                                 static_cast<unsigned char>(wav[at + 1]) << 8);
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(u16(22), 1u);                                 // mono
  EXPECT_EQ(u16(24) | u16(26) << 16, 24000u);             // rate
  EXPECT_EQ(u16(34), 16u);                                // bits
  EXPECT_EQ(wav.substr(wav.size() - 12000), std::string(12000, '\0'));  // 6000 silent samples

  // The model is gone; the same line still comes back, from the cache, byte for byte.
  std::filesystem::remove(dir / "assets/voice/kokoro.onnx");
  testing::internal::CaptureStderr();
  const int again = run_in(dir.path(), {"--say", "Hello, world.", "compact", "again.wav"});
  const std::string said_again = testing::internal::GetCapturedStderr();
  EXPECT_EQ(again, 0) << said_again;
  EXPECT_EQ(qv::test::read_text(dir / "again.wav"), wav);

  // Different words have no cached clip, so this run needs the engine, which cannot start without
  // the model.
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_in(dir.path(), {"--say", "Other words", "compact", "no.wav"}), 1);
  const std::string off = testing::internal::GetCapturedStderr();
  EXPECT_NE(off.find("engine off: "), std::string::npos) << off;
  EXPECT_FALSE(std::filesystem::exists(dir / "no.wav"));
  unsetenv("QV_ORT");
}

// Speech off leaves no WAV behind, and the status says so: a script must not take the missing
// file for a spoken line.
TEST(VoiceTools, SayWithoutAModelWritesNothingAndFails) {
  qv::test::ScratchDir dir;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_in(dir.path(), {"--say", "Hold the line", "compact", "out.wav"}), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("engine off: "), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
}

TEST(VoiceToolsDeathTest, SayStopsWhenItCannotDeliver) {
  // In this style the child starts the test program afresh and runs this test again up to its own
  // EXPECT_EXIT, so the set-up lines before that statement are executed in the child too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  qv::test::ScratchDir dir;
  // These failures end the process with status 101, unlike a missing engine, which makes cli_main
  // return 1. The ^ requires the message to be the first thing on stderr.
  EXPECT_EXIT(run_in(dir.path(), {"--say", "Hi", "brood"}), testing::ExitedWithCode(101), "^faction");
  EXPECT_EXIT(qv::app::export_words(dir / "missing/words.txt"), testing::ExitedWithCode(101),
              "write words");
  EXPECT_EXIT(qv::app::export_voice_lines(dir / "missing/lines.json"),
              testing::ExitedWithCode(101), "write voice lines");
  // A cached line whose output cannot be written is a failure, not a silent success.
  const auto set = qv::cast::find_ack_set("compact");
  // The name must match the one --say looks up for this voice, effect and text. On a miss the run
  // would need the absent model and return 1, never reaching the write that is tested here.
  const std::string key = "test_" + qv::voice_engine::clip_key(set->voice, set->effect, "Hi");
  std::filesystem::create_directories(dir / "assets");
  qv::test::write_file(dir / "voice_cache" / (key + ".wav"),
                       qv::voice_engine::encode_voice_wav(std::vector<float>{0.5f}));
  EXPECT_EXIT(run_in(dir.path(), {"--say", "Hi", "compact", "missing/out.wav"}),
              testing::ExitedWithCode(101), "write voice");
}

}  // namespace
