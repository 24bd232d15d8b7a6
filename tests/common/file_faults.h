// Ways to make file operations fail on purpose in a test: a full disk, a file we may not read and
// a folder we may not change.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qv::test {

// While alive, no write may take a file in this process past `bytes`: writes fail with EFBIG as
// they would on a full disk. The signal the kernel sends for it is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t old_handler_{};
};

// While alive, `file` cannot be opened for reading by this process. Root reads anything, so
// there the process takes the identity of "nobody" for a while (the folder is opened up so that
// nobody could still replace the file: a writer that wrongly tries will succeed and be caught).
class UnreadableFile {
 public:
  explicit UnreadableFile(const std::filesystem::path& file) : file_(file) {
    ::chmod(file.c_str(), 0);
    if (::geteuid() == 0) {
      ::chmod(file.parent_path().c_str(), 0777);
      switched_ = ::seteuid(65534) == 0;
    }
  }
  ~UnreadableFile() {
    if (switched_) (void)::seteuid(0);
    ::chmod(file_.c_str(), 0644);
  }
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;

 private:
  std::filesystem::path file_;
  bool switched_ = false;
};

// While alive, nothing can be created, renamed or removed in `folder` by this process; what is in
// it stays readable. Root may change any folder, so there the process takes the identity of
// "nobody" for a while, as UnreadableFile does.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::filesystem::path& folder) : folder_(folder) {
    ::chmod(folder.c_str(), 0555);
    if (::geteuid() == 0) switched_ = ::seteuid(65534) == 0;
  }
  ~ReadOnlyFolder() {
    if (switched_) (void)::seteuid(0);
    ::chmod(folder_.c_str(), 0755);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  std::filesystem::path folder_;
  bool switched_ = false;
};

inline std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spill(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace qv::test
