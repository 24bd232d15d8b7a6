// The folder the relay's HTTP side serves in this test process. The web root is set once a
// process, so every test that serves files shares it, each writing the files it asks for into
// its `web` folder first.
#pragma once

#include <filesystem>

#include "common/scratch_dir.h"
#include "qv_relay/relay.h"

namespace qv::test {

inline const ScratchDir& web_dir() {
  static const ScratchDir dir;
  static const bool set = [] {
    std::filesystem::create_directories(dir / "web");
    relay::set_web_root(dir / "web");
    return true;
  }();
  (void)set;
  return dir;
}

}  // namespace qv::test
