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
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::voice_engine {

// Why the file at `path` may not be handed to the loader: not a regular file, no ELF header,
// program headers, a segment or the section headers past its end, or, when `sha256` is given
// (64 lower-case hexadecimal digits), contents whose SHA-256 differs. Nothing when it may be
// loaded.
std::optional<std::string> library_file_fault(const std::filesystem::path& path,
                                              std::string_view sha256 = {});

}  // namespace qv::voice_engine
