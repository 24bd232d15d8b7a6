// Reading requisition.cfg and replacing it whole, through a temporary file beside it.
//
// The screens save after every purchase and toggle; writing in place would leave a truncated
// record if the game died mid-write. A rename within one folder replaces the target in one step.
#include <fstream>
#include <iterator>
#include <system_error>

#include "qv_data/rpg.h"

namespace qv::rpg {

std::optional<Progress> read_progress_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return Progress{};
  if (ec || !std::filesystem::is_regular_file(status)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return load_progress(text);
}

bool write_progress_file(const std::filesystem::path& path, const Progress& p) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  const std::string text = save_progress(p);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(tmp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return false;
  }
  return true;
}

}  // namespace qv::rpg
