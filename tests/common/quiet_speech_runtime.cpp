// Linked into the game's test program, whose main is the test library's own: it keeps the speech
// runtime quiet as the game does, while static objects are built, before any test starts a thread.
#include "qv_game/voice/speech_model.h"

namespace {

[[maybe_unused]] const bool runtime_quiet = (qv::voice_engine::keep_runtime_quiet(), true);

}  // namespace
