// Linked into the programs whose main is a test or benchmark library's own: they set the
// software rasteriser's thread count as the game does, while static objects are built, before
// main and so before any test or benchmark starts a thread.
#include "qv_gfx/render/gpu.h"

namespace {

[[maybe_unused]] const bool raster_threads_spread = (qv::gpu::spread_software_raster(), true);

}  // namespace
