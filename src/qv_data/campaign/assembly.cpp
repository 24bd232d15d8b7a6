// Assembling the campaign from the recorded choices; the act table and the unlock steps.
#include <algorithm>

#include "qv_data/campaign/builders.h"
#include "qv_data/campaign/campaign.h"

namespace qv::campaign {

std::uint32_t choice_bits(std::span<const Choice> choices) {
  std::uint32_t bits = 0;
  for (std::size_t byte = 0; byte < kChoiceKeys.size(); ++byte) {
    const auto first = std::find_if(choices.begin(), choices.end(),
                                    [&](const Choice& c) { return c.first == kChoiceKeys[byte]; });
    if (first != choices.end()) bits |= static_cast<std::uint32_t>(first->second) << (8 * byte);
  }
  return bits;
}

namespace {

void append(std::vector<Mission>& to, std::vector<Mission> from) {
  for (Mission& m : from) to.push_back(std::move(m));
}

// Acts 3 to 6 of one set of bits, keeping from Act 3 only the missions past `act3_from`.
void append_late_acts(std::vector<Mission>& to, std::uint32_t act3_bits, std::uint64_t act3_from,
                      std::uint32_t bits) {
  for (Mission& m : act3_missions(act3_bits)) {
    if (m.index > act3_from) to.push_back(std::move(m));
  }
  append(to, act4_missions(bits));
  append(to, act5_missions(bits));
  append(to, act6_missions(bits));
}

}  // namespace

std::vector<Mission> build_campaign(std::span<const Choice> choices) {
  const std::uint32_t bits = choice_bits(choices);
  std::vector<Mission> missions = act1_missions();
  append(missions, act2_missions(bits));
  append(missions, act3_missions(bits));
  append(missions, act4_missions(bits));
  append(missions, act5_missions(bits));
  append(missions, act6_missions(bits));
  return missions;
}

std::vector<Mission> default_campaign() { return build_campaign({}); }

std::optional<Mission> mission_at(std::span<const Choice> choices, std::uint64_t index) {
  if (index >= kMissionCount) return std::nullopt;
  std::vector<Mission> missions = build_campaign(choices);
  if (index >= missions.size()) return std::nullopt;
  return std::move(missions[index]);
}

// The default campaign, then each bit set that tells a byte's values apart, keeping only the
// missions that can differ: together they hold every line any branch can speak.
std::vector<Mission> all_mission_variants() {
  std::vector<Mission> out = default_campaign();
  for (Mission& m : act2_missions(0x1)) {
    if (m.index == 12 || m.index == 13) out.push_back(std::move(m));
  }
  append_late_acts(out, 0x101, 20, 0x101);
  append_late_acts(out, 0, 20, 0x1010000);
  append_late_acts(out, 0x101, 20, 0x2010101);
  return out;
}

const Act& act_of_mission(std::uint64_t index) {
  for (std::size_t i = kActs.size(); i-- > 1;) {
    if (index >= kActs[i].first_mission) return kActs[i];
  }
  return kActs[0];
}

// The step is a mission index and may come from anywhere; it is clamped before the + 1 so that
// a huge step cannot wrap around to no groups at all.
std::vector<std::uint8_t> categories_up_to_act(std::uint64_t step) {
  const std::size_t groups = static_cast<std::size_t>(std::min<std::uint64_t>(step, 4)) + 1;
  const std::size_t end = kUnlockGroupEnds[groups - 1];
  return {kUnlockOrder.begin(), kUnlockOrder.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::vector<std::uint8_t> categories_new_in_act(std::uint64_t step) {
  const std::vector<std::uint8_t> current = categories_up_to_act(step);
  if (step == 0) return current;
  const std::vector<std::uint8_t> previous = categories_up_to_act(step - 1);
  std::vector<std::uint8_t> out;
  for (std::uint8_t c : current) {
    if (std::find(previous.begin(), previous.end(), c) == previous.end()) out.push_back(c);
  }
  return out;
}

}  // namespace qv::campaign
