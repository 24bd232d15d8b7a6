// The relay's HTTP answers: the browser build's files streamed from the web root, the fixed
// reply and the 404, each with a deadline for every piece the client must take.
//
// A file goes out in pieces read as they are sent, so a client that stops reading holds one piece
// of memory, not a copy of the file, and only until the deadline cuts it off.
#include "qv_relay/http.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "qv_base/text.h"
#include "qv_relay/memory_shares.h"
#include "qv_relay/notices.h"
#include "qv_relay/places.h"
#include "qv_relay/relay.h"

namespace qv::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::awaitable;
using asio::use_awaitable;
using namespace std::chrono_literals;

namespace {

// Files larger than this are not served (the browser build is a few megabytes).
constexpr std::uintmax_t kMaxFileBytes = 256ull * 1024 * 1024;
// One piece of a file on its way out: the most memory a client that stops reading holds.
constexpr std::size_t kPieceBytes = 64 * 1024;
// After the answer, how long the peer gets to read it before the socket goes.
constexpr auto kLingerPause = 10ms;

constexpr std::string_view kFixedBody = "Quorvane relay is up";

struct WebRoot {
  std::mutex mutex;
  std::optional<std::filesystem::path> path;
};
WebRoot& web_root_cell() {
  static WebRoot cell;
  return cell;
}

// An open file of the web root and its size when opened, holding one of the relay's descriptors
// until it closes.
class WebFile {
 public:
  WebFile(int fd, std::uint64_t size, std::shared_ptr<Place> place)
      : fd_(fd), size_(size), place_(std::move(place)) {}
  WebFile(WebFile&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), size_(other.size_), place_(std::move(other.place_)) {}
  WebFile(const WebFile&) = delete;
  WebFile& operator=(const WebFile&) = delete;
  WebFile& operator=(WebFile&&) = delete;
  ~WebFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    place_->give_file();
  }
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  // The same file, its size now known.
  WebFile sized(std::uint64_t size) && {
    return WebFile(std::exchange(fd_, -1), size, std::move(place_));
  }

 private:
  int fd_;
  std::uint64_t size_;
  std::shared_ptr<Place> place_;
};

// The buffer a file's pieces pass through, mapped on its own: freed, it goes back to the system
// at once, instead of staying in the allocator's pools after a crowd of slow clients has left.
class PieceBuffer {
 public:
  explicit PieceBuffer(std::size_t size) : size_(size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  }
  ~PieceBuffer() {
    if (data_) ::munmap(data_, size_);
  }
  PieceBuffer(const PieceBuffer&) = delete;
  PieceBuffer& operator=(const PieceBuffer&) = delete;
  char* data() const { return data_; }
  std::size_t size() const { return data_ ? size_ : 0; }

 private:
  char* data_;
  std::size_t size_;
};

// What answers a request: the head (and with it the whole body when that is a short text), then
// the file if one is served.
struct Reply {
  std::string head;
  std::optional<WebFile> file;
};

std::string http_head(std::string_view status, std::string_view type, std::uint64_t length,
                      bool no_cache) {
  std::string h = fmt::format("HTTP/1.1 {}\r\n", status);
  if (!type.empty()) h += fmt::format("Content-Type: {}\r\n", type);
  h += fmt::format("Content-Length: {}\r\n", length);
  if (no_cache) h += "Cache-Control: no-cache\r\n";
  h += "Connection: close\r\n\r\n";
  return h;
}

Reply fixed_reply() {
  return {http_head("200 OK", "text/plain", kFixedBody.size(), false) + std::string(kFixedBody), {}};
}

Reply not_found() { return {http_head("404 Not Found", "", 9, false) + "Not found", {}}; }

// Every descriptor the relay may hold is taken.
Reply busy() { return {std::string(busy_answer()), {}}; }

bool equal_ci(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool has_control_bytes(std::string_view path) {
  return std::any_of(path.begin(), path.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

// The answer with the file under the web root that `rel` names, if it stays inside the root once
// links are followed and is a regular file of a servable size; else the 404. The checks are made
// on the open file, so a name swapped for a pipe or a folder meanwhile is refused, never waited on.
Reply file_reply(const std::filesystem::path& root, std::string_view path, std::string_view rel,
                 const std::shared_ptr<Place>& place) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return not_found();
  const fs::path file = fs::canonical(base / fs::path(rel), ec);
  if (ec) return not_found();
  const auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (end != base.end()) return not_found();  // a link led out of the root
  if (!place->take_file()) return busy();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    place->give_file();
    return not_found();
  }
  WebFile opened(fd, 0, place);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes) {
    return not_found();
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  return {http_head("200 OK", mime_for_path(path), size, true), std::move(opened).sized(size)};
}

Reply plan_reply(std::string_view head, const std::shared_ptr<Place>& place) {
  const std::string_view line = head.substr(0, head.find('\n'));
  std::string_view first = line;
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  // Words split at runs of white space.
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < first.size() && words.size() < 2) {
    while (i < first.size() && (first[i] == ' ' || first[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < first.size() && first[i] != ' ' && first[i] != '\t') ++i;
    if (i > start) words.push_back(first.substr(start, i - start));
  }
  const std::string_view method = words.size() > 0 ? words[0] : std::string_view{};
  std::string path(words.size() > 1 ? words[1] : std::string_view("/"));
  path = path.substr(0, path.find('?'));
  if (path == "/") path = "/index.html";

  const auto root = web_root();
  if (method != "GET" || !root || path.find("..") != std::string::npos) return fixed_reply();
  std::string_view rel = path;
  while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
  if (!rel.empty() && rel.front() == '\\') return fixed_reply();
  if (!std::filesystem::path(rel).is_relative()) return fixed_reply();
  // A name with control bytes can only be a probe; no file of ours is named so.
  if (rel.empty() || has_control_bytes(rel)) return not_found();
  return file_reply(*root, path, rel, place);
}

}  // namespace

std::string_view busy_answer() {
  return "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\nRetry-After: 1\r\n"
         "Connection: close\r\n\r\nBusy";
}

bool asks_websocket(std::string_view head) {
  const std::vector<std::string_view> lines = split_lines(head);
  // The request line is not a header; the first empty line ends them.
  for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) {
    const std::size_t colon = lines[i].find(':');
    if (colon == std::string_view::npos || !equal_ci(lines[i].substr(0, colon), "upgrade")) {
      continue;
    }
    std::string_view protocols = lines[i].substr(colon + 1);
    for (;;) {
      const std::size_t comma = protocols.find(',');
      if (equal_ci(trim_space(protocols.substr(0, comma)), "websocket")) return true;
      if (comma == std::string_view::npos) break;
      protocols.remove_prefix(comma + 1);
    }
  }
  return false;
}

awaitable<void> answer_http(asio::ip::tcp::socket socket, std::string head, std::size_t head_len,
                            std::chrono::milliseconds send_deadline, NoticeLog& notices,
                            MemoryShares& waiting, std::string peer, std::shared_ptr<Place> place) {
  beast::tcp_stream stream(std::move(socket));
  // While the answer goes out, a newcomer that needs this place closes the stream.
  struct Closer {
    Place& place;
    ~Closer() { place.set_closer(nullptr); }
  } closer{*place};
  place->set_closer([&stream] { stream.close(); });
  beast::error_code ec;
  // Consume the head (not a body) so that closing does not reset the connection under the answer.
  // It has already arrived: it was peeked.
  if (head_len > 0) {
    std::vector<char> sink(head_len);
    stream.expires_after(send_deadline);
    co_await asio::async_read(stream, asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
  }
  const Reply reply = plan_reply(head, place);
  std::string().swap(head);  // not kept while a file goes out
  stream.expires_after(send_deadline);
  co_await asio::async_write(stream, asio::buffer(reply.head),
                             asio::redirect_error(use_awaitable, ec));
  if (!ec && reply.file && reply.file->size() > 0) {
    const PieceBuffer piece(static_cast<std::size_t>(
        std::min<std::uint64_t>(kPieceBytes, reply.file->size())));
    const Counted counted(waiting, place->origin(), piece.size());
    for (std::uint64_t sent = 0; sent < reply.file->size() && piece.size() > 0 && !ec;) {
      const auto want = static_cast<std::size_t>(
          std::min<std::uint64_t>(piece.size(), reply.file->size() - sent));
      const ssize_t n = ::pread(reply.file->fd(), piece.data(), want, static_cast<off_t>(sent));
      // A file cut short or failing under us ends the answer early: the client sees a body
      // shorter than its length, and the connection closes.
      if (n <= 0) break;
      stream.expires_after(send_deadline);
      co_await asio::async_write(stream, asio::buffer(piece.data(), static_cast<std::size_t>(n)),
                                 asio::redirect_error(use_awaitable, ec));
      sent += static_cast<std::uint64_t>(n);
      place->touch();  // taking the answer keeps the place from counting as idle
    }
  }
  if (ec == beast::error::timeout) {
    notices.note(Notice::HttpStalled,
                 fmt::format("relay: {}: HTTP answer not taken for {:g} s, closed", peer,
                             std::chrono::duration<double>(send_deadline).count()));
    co_return;
  }
  if (ec) co_return;
  stream.expires_never();
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  // Give the peer a moment to read before the socket goes, without waiting on it for long.
  asio::steady_timer pause(stream.get_executor());
  pause.expires_after(kLingerPause);
  co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
}

void set_web_root(std::filesystem::path root) {
  WebRoot& cell = web_root_cell();
  std::lock_guard lock(cell.mutex);
  if (!cell.path) cell.path = std::move(root);
}

std::optional<std::filesystem::path> web_root() {
  WebRoot& cell = web_root_cell();
  std::lock_guard lock(cell.mutex);
  return cell.path;
}

std::string_view mime_for_path(std::string_view path) {
  const auto dot = path.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html; charset=utf-8"}, {"js", "text/javascript; charset=utf-8"},
      {"wasm", "application/wasm"},         {"css", "text/css"},
      {"png", "image/png"},                 {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},               {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},              {"json", "application/json"},
      {"ogg", "audio/ogg"},
  };
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace qv::relay
