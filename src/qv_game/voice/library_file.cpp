// The checks before the runtime library is loaded: the ELF headers, and the digest of a pinned
// copy.
#include "qv_game/voice/library_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace qv::voice_engine {
namespace {

// Whether `count` records of `size` bytes from `offset` end within `file_size`, without overflow.
bool fits(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t file_size) {
  if (offset > file_size) return false;
  return size == 0 || count <= (file_size - offset) / size;
}

bool read_at(int fd, void* out, std::size_t size, std::uint64_t offset) {
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

std::optional<std::string> headers_fault(int fd, std::uint64_t size) {
  Elf64_Ehdr h{};
  if (size < sizeof h || !read_at(fd, &h, sizeof h, 0)) return "too short for an ELF header";
  if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
  if (h.e_ident[EI_CLASS] != ELFCLASS64 || h.e_ident[EI_DATA] != ELFDATA2LSB) {
    return "not a 64-bit little-endian ELF file";
  }
  // An extended count (PN_XNUM) is something the loader itself does not take.
  if (h.e_phnum == 0 || h.e_phnum == PN_XNUM || h.e_phentsize != sizeof(Elf64_Phdr)) {
    return "no usable program headers";
  }
  if (!fits(h.e_phoff, h.e_phnum, sizeof(Elf64_Phdr), size)) {
    return fmt::format("cut short: {} bytes, the program headers run past the end", size);
  }
  std::vector<Elf64_Phdr> program(h.e_phnum);
  if (!read_at(fd, program.data(), program.size() * sizeof(Elf64_Phdr), h.e_phoff)) {
    return "cannot read the program headers";
  }
  for (const Elf64_Phdr& p : program) {
    if (!fits(p.p_offset, 1, p.p_filesz, size)) {
      return fmt::format("cut short: {} bytes, a segment ends at {}", size,
                         p.p_offset + p.p_filesz);
    }
  }
  // The section headers are usually the file's last bytes, so they catch the shortest cut.
  if (h.e_shoff != 0) {
    const std::uint64_t count = h.e_shnum == 0 ? 1 : h.e_shnum;  // 0: the count is in entry 0
    if (h.e_shentsize != sizeof(Elf64_Shdr) || !fits(h.e_shoff, count, sizeof(Elf64_Shdr), size)) {
      return fmt::format("cut short: {} bytes, the section headers run past the end", size);
    }
  }
  return std::nullopt;
}

// The file's SHA-256 as lower-case hexadecimal digits, read through the descriptor that was
// checked; nothing when it cannot be read.
std::optional<std::string> sha256_of(int fd) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::vector<unsigned char> buffer(1 << 16);
  for (std::uint64_t offset = 0;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) != 1) {
      return std::nullopt;
    }
    offset += static_cast<std::uint64_t>(n);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return std::nullopt;
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

std::optional<std::string> contents_fault(int fd, std::uint64_t size, std::string_view sha256) {
  if (auto fault = headers_fault(fd, size)) return fault;
  if (sha256.empty()) return std::nullopt;
  const std::optional<std::string> digest = sha256_of(fd);
  if (!digest) return "cannot read it to check its SHA-256";
  if (*digest != sha256) {
    return fmt::format("damaged or not the build it was shipped with: SHA-256 {}, expected {}",
                       *digest, sha256);
  }
  return std::nullopt;
}

}  // namespace

LibraryFile::~LibraryFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path LibraryFile::descriptor_path() const {
  return "/proc/self/fd/" + std::to_string(fd_);
}

std::variant<LibraryFile, std::string> open_library_file(const std::filesystem::path& path,
                                                         std::string_view sha256) {
  // The type first: opening a FIFO for reading waits for a writer.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::string(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string(std::strerror(errno));
  LibraryFile file(fd);
  // What was opened is checked again: the path may name another file by now.
  if (::fstat(fd, &st) != 0) return std::string(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (auto fault = contents_fault(fd, static_cast<std::uint64_t>(st.st_size), sha256)) {
    return std::move(*fault);
  }
  return file;
}

}  // namespace qv::voice_engine
