// The address and neighbourhood keys of a peer.
#include "qv_relay/origin.h"

#include <algorithm>

namespace qv::relay {
namespace {

namespace ip = boost::asio::ip;

// The network of `prefix` bits around an IPv6 address, written with its length.
std::string network(ip::address_v6::bytes_type bytes, int prefix) {
  std::fill(bytes.begin() + prefix / 8, bytes.end(), 0);
  return ip::address_v6(bytes).to_string() + "/" + std::to_string(prefix);
}

}  // namespace

Origin origin_of(const ip::address& address) {
  ip::address_v4 v4;
  if (address.is_v4()) {
    v4 = address.to_v4();
  } else if (const ip::address_v6 v6 = address.to_v6(); v6.is_v4_mapped()) {
    v4 = ip::make_address_v4(ip::v4_mapped, v6);
  } else {
    return {network(v6.to_bytes(), 64), network(v6.to_bytes(), 48)};
  }
  ip::address_v4::bytes_type around = v4.to_bytes();
  around[3] = 0;
  return {v4.to_string(), ip::address_v4(around).to_string() + "/24"};
}

Origin unknown_origin() { return {"unknown", "unknown"}; }

}  // namespace qv::relay
