// A slow line in a case's network of its own (private_network.h): what is sent to one loopback
// address goes at a chosen rate, in packets of an Ethernet's size, as to a player at the end of a
// slow downlink, while everything else goes at loopback's speed. Only the sending side is shaped:
// what that address sends goes out at once.
#pragma once

#include <chrono>
#include <string>

namespace qv::bench {

// Shapes the network's loopback so that what is sent to `to` goes at `kbit` kbit/s, with
// iproute2's `ip` and `tc` (an htb class that a u32 filter on the destination chooses); what
// failed, in words, or empty. Outside a network of the case's own it shapes nothing and says so.
std::string slow_line_to(const std::string& to, int kbit);

// What a download from 127.0.0.1 to `to` takes, in bytes a second, over `over` once `first` has
// passed (which fills a line's queue).
double download_rate(const std::string& to, std::chrono::milliseconds first,
                     std::chrono::milliseconds over);

}  // namespace qv::bench
