// A window as the platform layer hands it to the GPU: for now an X11 display and window.
#pragma once

#include <cstdint>

namespace qv::gpu {

struct X11Window {
  void* display = nullptr;
  std::uint64_t window = 0;
};

}  // namespace qv::gpu
