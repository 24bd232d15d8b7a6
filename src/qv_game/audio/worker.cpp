// Starting sound-system threads.
#include "qv_game/audio/worker.h"

#include <cstdio>
#include <cstdlib>

namespace qv::audio {

void Worker::spawn_failed() {
  std::fprintf(stderr, "failed to spawn thread\n");
  std::abort();
}

}  // namespace qv::audio
