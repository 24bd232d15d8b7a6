// A look at the speech runtime's library file before it is loaded.
//
// The dynamic loader maps a library's segments straight from the file and trusts its headers: a
// file cut short (an interrupted copy or download) maps pages past its end, and the first touch
// of one kills the whole process with SIGBUS. Speech is optional, so such a file must only
// switch speech off.
//
// Whole headers do not make a whole library: a download interrupted after the file was given
// its full size leaves zeros where code and relocations should be, and the loader crashes on
// those too (or stops the process on an assertion of its own). Only the file's digest tells, so
// the copy we ship is checked against the digest it was pinned with.
//
// The checks read the file through one open descriptor, and the loader can be handed that same
// open file: a file put in its place at the path after the checks is never the one loaded.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace qv::voice_engine {

// A library file held open from its checks until it is loaded.
class LibraryFile {
 public:
  explicit LibraryFile(int fd) : fd_(fd) {}
  LibraryFile(LibraryFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  LibraryFile& operator=(LibraryFile&&) = delete;
  LibraryFile(const LibraryFile&) = delete;
  ~LibraryFile();

  // "/proc/self/fd/N": opening it opens the file that was checked, whatever the path names now.
  std::filesystem::path descriptor_path() const;

 private:
  int fd_ = -1;
};

// Opens the file at `path` for the loader, or says why it may not be handed to it: not a regular
// file, no ELF header, program headers, a segment or the section headers past its end, or, when
// `sha256` is given (64 lower-case hexadecimal digits), contents whose SHA-256 differs.
std::variant<LibraryFile, std::string> open_library_file(const std::filesystem::path& path,
                                                         std::string_view sha256 = {});

}  // namespace qv::voice_engine
