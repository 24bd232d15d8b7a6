// The length of a decoded clip.
#include "qv_game/voice/sound_clip.h"

namespace qv {

float SoundClip::seconds() const {
  const float ch = static_cast<float>(channels > 0 ? channels : 1);
  const float rate = static_cast<float>(sample_rate > 0 ? sample_rate : 1);
  return static_cast<float>(samples.size()) / ch / rate;
}

}  // namespace qv
