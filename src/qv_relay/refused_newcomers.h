// Newcomers the relay has no place for, on their sockets: told why, or let go without a word, as
// refusals.h says who is told and when.
#pragma once

#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <memory>

#include <boost/asio/ip/tcp.hpp>

#include "qv_relay/goodbye.h"
#include "qv_relay/memory_shares.h"
#include "qv_relay/origin.h"
#include "qv_relay/refusals.h"

namespace qv::relay {

// Tells a newcomer refused a place why, or lets it go. One whose request has come whole is told
// there and then; one whose request is still coming waits for it in the spare, which may close
// the one it takes the place of, and is told once it comes. Its look at the request counts
// against `incoming`. Both are the relay's, and live as long as a newcomer waits.
void refuse(boost::asio::ip::tcp::socket socket, const std::shared_ptr<Refusals>& refusals,
            const std::shared_ptr<MemoryShares>& incoming, const Origin& origin,
            const Reason& why);

}  // namespace qv::relay
