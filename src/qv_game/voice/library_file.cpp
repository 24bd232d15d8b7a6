// The ELF checks before the runtime library is loaded: only the headers are read.
#include "qv_game/voice/library_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

}  // namespace

std::optional<std::string> library_file_fault(const std::filesystem::path& path) {
  // The type first: opening a FIFO for reading waits for a writer.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::string(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string(std::strerror(errno));
  std::optional<std::string> fault;
  if (::fstat(fd, &st) != 0) {
    fault = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    fault = "not a regular file";
  } else {
    fault = headers_fault(fd, static_cast<std::uint64_t>(st.st_size));
  }
  ::close(fd);
  return fault;
}

}  // namespace qv::voice_engine
