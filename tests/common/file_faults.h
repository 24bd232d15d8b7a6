// Ways to make file operations fail on purpose in a test: a full disk, a file we may not read, a
// folder we may not change and a process out of descriptors.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// While alive, this process can open no more files: every open fails with EMFILE, as when the
// game has used up its descriptors. The soft limit on open files comes down to the lowest free
// descriptor (those already open stay usable), and goes back up afterwards. Other threads of the
// process meet the limit too, so keep it around a few calls. So do the sanitizers: the dynamic
// type check of a call through a test fixture wants a descriptor and reports a false fault, so
// call only free and static functions meanwhile.
class OutOfDescriptors {
 public:
  OutOfDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowest_free >= 0) ::close(lowest_free);
    rlimit limit = saved_;
    limit.rlim_cur = static_cast<rlim_t>(std::max(lowest_free, 0));
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  ~OutOfDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  OutOfDescriptors(const OutOfDescriptors&) = delete;
  OutOfDescriptors& operator=(const OutOfDescriptors&) = delete;

 private:
  rlimit saved_{};
};

inline std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spill(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qv::test
