// The addresses at which other computers may reach this one: what the host's lobby offers the
// friends who join the relay it runs.
#pragma once

#include <string>
#include <vector>

struct ifaddrs;

namespace qv::lobby {

// The IPv4 addresses of the interfaces in the system's list that are up and not loopback, each
// once, in the list's order. Only IPv4: the hosted relay listens there, and a bare IPv6 address
// typed into the address field would not make a relay address.
std::vector<std::string> offered_addresses(const ifaddrs* list);

// The same for this computer's interfaces as they are now; none when the system will not list
// them. It asks the system, so it is called when hosting starts, never while a frame draws.
std::vector<std::string> this_computer_addresses();

}  // namespace qv::lobby
