// The voiced-line key: 16 hexadecimal digits of 64-bit FNV-1a over speaker, "|" and line text.
//
// It names every pre-rendered dialogue clip ("voice/" + key) and, over voice and effect, every
// synthesised line in the voice cache. The content tables are the natural owner of this key;
// the sound system computes it here until they provide it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::audio {

// 64-bit FNV-1a of the bytes, continuing from `hash`.
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL);

// Lower-case, zero-padded hexadecimal of FNV-1a over speaker, one "|" byte and the line.
std::string voiced_line_key(std::string_view speaker, std::string_view line);

}  // namespace qv::audio
