// The environment a program sets before it starts any thread.
#include "qv_base/process_start.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace qv::process {
namespace {

// The software rasteriser starts one thread per processor and waits for all of them at the end of
// every pass, so on a busy machine one thread that loses its processor holds up the whole frame.
// Twice as many threads, each with a smaller share of the screen, let the ones that run take up
// the work of the ones that wait (the pinned battle at load 10: an eighth to a sixth faster; on
// an idle machine within 3 %). Machines with more processors keep the driver's own choice.
void spread_software_raster() {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  if (processors > 8) return;
  setenv("LP_NUM_THREADS", std::to_string(2 * processors).c_str(), 0);
}

}  // namespace

void prepare(Screen screen) {
  spread_software_raster();
  setenv("ORT_DISABLE_TELEMETRY", "1", 1);
  if (screen == Screen::None) setenv("EGL_PLATFORM", "surfaceless", 0);
}

}  // namespace qv::process
