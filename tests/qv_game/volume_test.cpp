// Volume settings: reading the "volumes=" line of settings.cfg, and rewriting it while every
// other line stays where it was.
#include "qv_game/audio/volume.h"

#include <gtest/gtest.h>

#include "audio_fixtures.h"

namespace {

using qv::Volumes;
using qv::test::read_text;
using qv::test::write_file;

TEST(Volumes, Load) {
  struct Case {
    const char* file;
    Volumes expected;
  };
  const Volumes defaults{0.7f, 1.0f, 0.85f};
  const Case cases[] = {
      {"volumes=0.5,0.25,1\n", {0.5f, 0.25f, 1.0f}},
      {"volumes=0.5,abc,0.2,0.9\n", {0.5f, 0.2f, 0.9f}},  // the bad piece is dropped
      {"volumes=0.5,0.5\nname=x\nvolumes=0.1,0.2,0.3", {0.1f, 0.2f, 0.3f}},
      {"volumes=2,-1,0.5\n", {1.0f, 0.0f, 0.5f}},
      {"volumes=  +0.5 , 1e-3 ,\t.25  \r\n", {0.5f, 0.001f, 0.25f}},
      {"volumes=nan,inf,1e999\n", {0.0f, 1.0f, 1.0f}},
      {"volumes=0.1,,0.2,0.3\n", {0.1f, 0.2f, 0.3f}},  // an empty piece does not count
      {" volumes=0.1,0.2,0.3\n", defaults},
      {"Volumes=0.1,0.2,0.3\n", defaults},
      {"volumes=0.1,0.2,0.3,0.4\n", defaults},
      {"volumes=0.1 0.2 0.3\n", defaults},
      {"mouse=left\n", defaults},
      {"", defaults},
      {"volumes=0.1,0.2,0.3\n\xFF\n", {0.1f, 0.2f, 0.3f}},  // another line's bad byte
      {"volumes=0.1,0.2\xFF,0.3\n", defaults},                // a bad byte in a number
  };
  qv::test::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write_file(dir / "settings.cfg", c.file);
    const Volumes v = qv::audio::load_volumes(dir / "settings.cfg");
    EXPECT_FLOAT_EQ(v.music, c.expected.music);
    EXPECT_FLOAT_EQ(v.voices, c.expected.voices);
    EXPECT_FLOAT_EQ(v.effects, c.expected.effects);
  }
  EXPECT_FLOAT_EQ(qv::audio::load_volumes(dir / "missing.cfg").music, 0.7f);
  EXPECT_FLOAT_EQ(qv::audio::load_volumes(dir.path()).effects, 0.85f);  // a folder
}

TEST(Volumes, SaveKeepsOtherLinesInPlace) {
  qv::test::ScratchDir dir;
  const auto file = dir / "settings.cfg";
  write_file(file, "mouse=left\r\nvolumes=0.1,0.1,0.1\r\n\r\nname=Ada\r\n");
  qv::audio::save_volumes({0.7f, 1.0f, 0.85f}, file);
  EXPECT_EQ(read_text(file), "mouse=left\n\nname=Ada\nvolumes=0.70,1.00,0.85\n");
  // Saving again changes nothing, and does not grow the file.
  qv::audio::save_volumes({0.7f, 1.0f, 0.85f}, file);
  EXPECT_EQ(read_text(file), "mouse=left\n\nname=Ada\nvolumes=0.70,1.00,0.85\n");

  const auto fresh = dir / "new.cfg";
  qv::audio::save_volumes({0.333f, 0.0f, 1.0f}, fresh);
  EXPECT_EQ(read_text(fresh), "volumes=0.33,0.00,1.00\n");
  const Volumes back = qv::audio::load_volumes(fresh);
  EXPECT_FLOAT_EQ(back.music, 0.33f);

  // Another module's line that is not UTF-8 survives a save.
  write_file(file, "name=J\xF6rg\nvolumes=1,1,1\n");
  qv::audio::save_volumes({0.5f, 0.5f, 0.5f}, file);
  EXPECT_EQ(read_text(file), "name=J\xF6rg\nvolumes=0.50,0.50,0.50\n");

  // A folder in the way, or a file too large to be ours: nothing is written, nothing fails.
  qv::audio::save_volumes({0.5f, 0.5f, 0.5f}, dir.path());
  const std::string huge = "name=" + std::string(2 << 20, 'x') + "\n";
  write_file(file, huge);
  qv::audio::save_volumes({0.5f, 0.5f, 0.5f}, file);
  EXPECT_TRUE(read_text(file) == huge);
}

}  // namespace
