// The relay's HTTP side: one request on a connection, answered with a file of the web root or a
// fixed text, in pieces that each must be taken within a deadline.
#pragma once

#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <string>

namespace qv::relay {

class NoticeLog;

// Answers the request whose head waits on `socket`: `head` is its text as peeked and `head_len`
// the bytes it occupies, which are consumed first. A client that takes no part of the answer for
// `send_deadline` is cut off. `notices` must outlive the call.
boost::asio::awaitable<void> answer_http(boost::asio::ip::tcp::socket socket, std::string head,
                                         std::size_t head_len,
                                         std::chrono::milliseconds send_deadline,
                                         NoticeLog& notices, std::string peer);

}  // namespace qv::relay
