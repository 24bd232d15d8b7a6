// The process's heap as its allocator counts it, for tests that watch memory being let go. A
// sanitizer's allocator keeps what is freed for a while and counts nothing here: such a test is
// skipped there, where the sanitizer's own leak check watches instead.
#pragma once

#include <malloc.h>

#include <cstddef>

namespace qv::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// What the process's allocator has handed out and not had back.
inline std::size_t heap_in_use() {
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
}

}  // namespace qv::test
