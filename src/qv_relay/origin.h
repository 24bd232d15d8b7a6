// Where a peer comes from, as the relay counts it: its address, and the neighbourhood around it.
//
// An address is what one household is given: an IPv4 address (also when it arrives mapped into
// IPv6), or the /64 network of an IPv6 address. A neighbourhood is what one customer of a network
// holds: the /24 around an IPv4 address, the /48 around an IPv6 one. An address is cheap to a
// crowd: a small botnet or a rented block holds thousands, and one customer's /48 holds 65,536
// /64s. A neighbourhood is not: every share the relay keeps for an address it keeps for its
// neighbourhood too (limits.h), so that a crowd spread over one network's addresses still holds
// no more than that network's share.
#pragma once

#include <string>

#include <boost/asio/ip/address.hpp>

namespace qv::relay {

struct Origin {
  std::string address;        // "192.0.2.7", "2001:db8:1:2::/64"
  std::string neighbourhood;  // "192.0.2.0/24", "2001:db8:1::/48"
};

Origin origin_of(const boost::asio::ip::address& address);
// A peer whose address could not be read: all such peers count as one.
Origin unknown_origin();

}  // namespace qv::relay
