// Reading and rewriting owned lines of settings.cfg.
#include "qv_base/settings_file.h"

#include <algorithm>

#include "qv_base/safe_file.h"
#include "qv_base/text.h"

namespace qv::files {

std::optional<std::string> read_settings_text(const std::filesystem::path& file) {
  const files::ReadResult read = files::read_regular(file, kMaxSettingsBytes);
  if (!read) return std::nullopt;
  // The result owns its text, since `read` ends with this function.
  return std::string(read.text());
}

// Kept lines move ahead of the new ones: with "a=" owned, "a=1\nb=2" and a new "a=3" become
// "b=2\na=3\n". A last line without a line feed gains one.
std::string with_owned_lines(std::string_view text, std::initializer_list<std::string_view> owned,
                             std::initializer_list<std::string_view> new_lines) {
  std::string out;
  for (std::string_view line : split_lines(text)) {
    // A plain prefix test, so an owned key needs its "=": "vol" alone would also drop "volume=5".
    const bool ours = std::any_of(owned.begin(), owned.end(),
                                  [&](std::string_view key) { return line.starts_with(key); });
    if (ours) continue;
    out.append(line);
    out.push_back('\n');
  }
  for (std::string_view line : new_lines) {
    out.append(line);
    out.push_back('\n');
  }
  return out;
}

WriteResult rewrite_settings(const std::filesystem::path& file,
                             std::initializer_list<std::string_view> owned,
                             std::initializer_list<std::string_view> new_lines) {
  const files::ReadResult read = files::read_regular(file, kMaxSettingsBytes);
  if (read.exists_but_unusable()) {
    return {file.filename().string() + " could not be read, so it is left as it is",
            read.system_error};
  }
  // Past the check above, a read that gave no text counts as empty, so the file starts with just
  // the new lines. `old` must not outlive `read`.
  const std::string_view old = read ? read.text() : std::string_view{};
  return files::write_atomic(file, with_owned_lines(old, owned, new_lines));
}

}  // namespace qv::files
