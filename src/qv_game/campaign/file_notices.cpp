// The campaign files' notice box.
#include "qv_game/campaign/file_notices.h"

#include <fmt/format.h>

#include <algorithm>

#include "qv_game/frame/layout.h"
#include "qv_base/set_aside.h"

namespace qv::campaign {
namespace {

using files::ReadingKind;

// A reason that lasts (the game may not open the file) is not told as a moment's trouble.
std::string could_not_read(const std::string& name, const std::string& reason, bool lasting) {
  if (lasting) {
    return fmt::format("{} cannot be read ({}); nothing is saved until the game may read it.",
                       name, reason);
  }
  return fmt::format("{} could not be read just now ({}); nothing is saved until it can be.", name,
                     reason);
}

// What a save did with a file that did not read cleanly. A damaged file's other values went on
// into the new one, so the player must not copy the old one back over what was saved since.
std::string after_save(const files::SetAside& e) {
  const std::string name = e.file.filename().string();
  const bool damaged = e.kind == ReadingKind::damaged;
  if (!e.kept.empty()) {
    const std::string kept = e.kept.filename().string();
    if (damaged) {
      return fmt::format("{} had {}; everything else in it was kept. The file as it was is kept "
                         "as {}.",
                         name, e.problem, kept);
    }
    return fmt::format("{} could not be used: {}. It is kept as {}, and a new one was started.",
                       name, e.problem, kept);
  }
  if (e.kind == ReadingKind::failed) return could_not_read(name, e.problem, e.lasting);
  if (damaged) {
    return fmt::format("{} has {}, and it could not be moved aside ({}), so campaign progress is "
                       "not being saved.",
                       name, e.problem, e.move_error);
  }
  return fmt::format("{} cannot be used: {}. It could not be moved aside ({}), so campaign "
                     "progress is not being saved.",
                     name, e.problem, e.move_error);
}

// What a reading found, before any save: what the screen shows comes from it.
std::string on_reading(const FileRead& r) {
  const std::string name = r.file.filename().string();
  switch (r.reading.kind) {
    case ReadingKind::damaged:
      return fmt::format("{} has {}. When progress is next saved, this file is kept aside as it "
                         "is now.",
                         name, r.reading.problem);
    case ReadingKind::unusable:
      return fmt::format("{} cannot be used: {}, so it reads as a new one. When progress is next "
                         "saved, it is kept aside as it is now and a new one is started.",
                         name, r.reading.problem);
    case ReadingKind::failed:
      return could_not_read(name, r.reading.problem, r.reading.lasting);
    case ReadingKind::clean: break;
  }
  return {};
}

}  // namespace

FileNotices file_notices(const std::filesystem::path& folder, std::span<const FileRead> readings) {
  const std::vector<files::SetAside> noted = files::set_aside_in(folder);
  FileNotices out;
  for (const files::SetAside& e : noted) {
    (e.kept.empty() ? out.trouble : out.kept).push_back(after_save(e));
  }
  for (const FileRead& r : readings) {
    // A save stuck on the same file says more: the reading's promise to keep it aside at the
    // next save is what could not be kept.
    const bool stuck = std::any_of(noted.begin(), noted.end(), [&](const files::SetAside& e) {
      return e.kept.empty() && e.file.filename() == r.file.filename();
    });
    if (!r.reading.clean() && !stuck) out.trouble.push_back(on_reading(r));
  }
  return out;
}

namespace {

std::vector<std::string> lines_of(const FileNotices& notices) {
  std::vector<std::string> lines = notices.trouble;
  lines.insert(lines.end(), notices.kept.begin(), notices.kept.end());
  return lines;
}

}  // namespace

float file_notices_height(UiBatch& ui, float w, float s, std::span<const std::string> notices) {
  return frame::notice_box_height(ui, w, s, notices);
}

float file_notices_height(UiBatch& ui, float w, float s, const FileNotices& notices) {
  return frame::notice_box_height(ui, w, s, lines_of(notices));
}

void draw_file_notices(UiBatch& ui, float x, float y, float w, float s,
                       std::span<const std::string> notices, std::string_view title) {
  frame::draw_notice_box(ui, x, y, w, s, notices, title, palette::kAlarm);
}

float draw_file_notices(UiBatch& ui, float x, float y, float w, float s,
                        const FileNotices& notices, std::string_view title) {
  const Rgba colour = notices.trouble.empty() ? palette::kText : palette::kAlarm;
  return frame::draw_notice_box(ui, x, y, w, s, lines_of(notices), title, colour);
}

}  // namespace qv::campaign
