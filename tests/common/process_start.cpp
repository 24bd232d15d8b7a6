// Linked into the programs whose main is a test or benchmark library's own: they prepare the
// process as a program without a window does, while static objects are built, before main and
// so before any test or benchmark starts a thread.
#include "qv_base/process_start.h"

namespace {

[[maybe_unused]] const bool process_prepared =
    (qv::process::prepare(qv::process::Screen::None), true);

}  // namespace
