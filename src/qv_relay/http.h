// The relay's HTTP side: one request on a connection, answered with a file of the web root or a
// fixed text, in pieces that each must be taken within a deadline.
#pragma once

#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv::relay {

class MemoryShares;
class NoticeLog;
class Place;

// Whether a request head (valid UTF-8) asks for a WebSocket: one of its header lines is an
// Upgrade header (its name in any case) whose list of protocols holds "websocket" (in any case).
// Text elsewhere in the head, such as in the path or in another header's value, does not count.
bool asks_websocket(std::string_view head);

// The answer to a request the relay has no room for: come back in a moment.
std::string_view busy_answer();

// Answers the request whose head waits on `socket`: `head` is its text as peeked and `head_len`
// the bytes it occupies, which are consumed first. A GET is answered with the file it names under
// `web_root`, the relay's own (Options::web_root); without a root, with the fixed reply. A client
// that takes no part of the answer for `send_deadline` is cut off. A file served takes a
// descriptor from `place`'s budget; without one the answer is 503. The piece of a file on its way
// counts against `waiting`, as the frames waiting for a WebSocket client do. `notices`, `waiting`
// and `web_root` must outlive the call.
boost::asio::awaitable<void> answer_http(boost::asio::ip::tcp::socket socket, std::string head,
                                         std::size_t head_len,
                                         std::chrono::milliseconds send_deadline,
                                         NoticeLog& notices, MemoryShares& waiting,
                                         std::string peer, std::shared_ptr<Place> place,
                                         const std::optional<std::filesystem::path>& web_root);

}  // namespace qv::relay
