// This computer's addresses from the system's interface list.
#include "qv_game/menu/this_computer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace qv::lobby {

std::vector<std::string> offered_addresses(const ifaddrs* list) {
  std::vector<std::string> out;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // An interface may have no address at all, so the null test must come before the family is
    // read.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
    // The cast holds because only AF_INET entries get this far.
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
    // An address carried by two interfaces is kept at its first place.
    if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
  }
  return out;
}

std::vector<std::string> this_computer_addresses() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  // The texts are copies, so the system's list can be freed before they are returned.
  std::vector<std::string> out = offered_addresses(list);
  ::freeifaddrs(list);
  return out;
}

}  // namespace qv::lobby
