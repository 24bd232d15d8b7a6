// A look at the speech runtime's library file before it is loaded.
//
// The dynamic loader maps a library's segments straight from the file and trusts its headers: a
// file cut short (an interrupted copy or download) maps pages past its end, and the first touch
// of one kills the whole process with SIGBUS. Speech is optional, so such a file must only
// switch speech off.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qv::voice_engine {

// Why the file at `path` is not a whole 64-bit little-endian ELF file: not a regular file, no
// ELF header, or program headers, a segment or the section headers past its end. Nothing when
// it may be handed to the loader.
std::optional<std::string> library_file_fault(const std::filesystem::path& path);

}  // namespace qv::voice_engine
