// The brain's weights image: "QVB3", the four layer widths, the two counters, then the policy's and
// the value network's parameters, all little-endian (106,116 bytes).
//
// The image comes from disk, so it is checked whole before anything is built from it: fixed
// header, exact length, every parameter finite. A non-finite weight would turn every decision
// of every bot into NaN, so such a file is treated like a missing one.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "qv_brain/brain.h"

namespace qv {

namespace {

constexpr std::uint8_t kMagic[4] = {'Q', 'V', 'B', '3'};
constexpr std::uint32_t kWidths[4] = {kBrainFeatures, kBrainHidden, kBrainHidden, kBrainActions};
constexpr std::size_t kHeaderBytes = 28;
static_assert(kBrainImageBytes == 106116);

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get_u32(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{in[at + i]} << (8 * i);
  return v;
}

// Reads params.size() floats from `at`; false when any of them is infinite or NaN.
bool get_params(std::span<const std::uint8_t> in, std::size_t at, std::vector<float>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    params[i] = std::bit_cast<float>(get_u32(in, at + 4 * i));
  }
  return std::all_of(params.begin(), params.end(), [](float x) { return std::isfinite(x); });
}

}  // namespace

std::vector<std::uint8_t> Brain::to_bytes() const {
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderBytes + 4 * (policy.params.size() + value.params.size()));
  for (const std::uint8_t c : kMagic) out.push_back(c);
  for (const std::uint32_t w : kWidths) put_u32(out, w);
  put_u32(out, games);
  put_u32(out, updates);
  for (const float p : policy.params) put_u32(out, std::bit_cast<std::uint32_t>(p));
  for (const float p : value.params) put_u32(out, std::bit_cast<std::uint32_t>(p));
  return out;
}

std::optional<Brain> Brain::from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, 4) != 0) return std::nullopt;
  for (std::size_t i = 0; i < 4; ++i) {
    if (get_u32(bytes, 4 + 4 * i) != kWidths[i]) return std::nullopt;
  }
  if (bytes.size() != kBrainImageBytes) return std::nullopt;
  // The template supplies shapes, fresh optimisers and the new-brain settings; its random
  // parameters are all overwritten.
  Brain b = create(1);
  b.games = get_u32(bytes, 20);
  b.updates = get_u32(bytes, 24);
  if (!get_params(bytes, kHeaderBytes, b.policy.params)) return std::nullopt;
  if (!get_params(bytes, kHeaderBytes + 4 * kPolicyParams, b.value.params)) return std::nullopt;
  return b;
}

}  // namespace qv
