// Placeholder act builders until each act's file lands.
#include "qv_data/campaign/campaign.h"

namespace qv::campaign {
std::vector<Mission> act1_missions() { return {}; }
std::vector<Mission> act2_missions(std::uint32_t) { return {}; }
std::vector<Mission> act3_missions(std::uint32_t) { return {}; }
std::vector<Mission> act4_missions(std::uint32_t) { return {}; }
std::vector<Mission> act5_missions(std::uint32_t) { return {}; }
std::vector<Mission> act6_missions(std::uint32_t) { return {}; }
}  // namespace qv::campaign
