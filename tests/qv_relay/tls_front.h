// Loopback stand-ins for what sits in front of a relay on the internet: a TLS front with a
// certificate from a made-up authority, and servers that answer every request with a redirect.
//
// The certificates are made fresh by each test (OpenSSL's C API, P-256 keys: a few milliseconds),
// so nothing checked in can expire. The fronts use plain sockets and a thread per connection:
// they carry a handful of small messages, nothing here needs to be quick.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

struct OpenSslFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(SSL_CTX* p) const { SSL_CTX_free(p); }
  void operator()(SSL* p) const { SSL_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
template <typename T>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

// A certificate and its key, as a front presents them.
struct Identity {
  OpenSslPtr<X509> cert;
  OpenSslPtr<EVP_PKEY> key;
};

inline std::string pem_of(X509* cert) {
  OpenSslPtr<BIO> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// A certificate for `subject` signed by `issuer` (itself when null): an authority when `names`
// is empty, else a server certificate for those subjectAltNames ("DNS:localhost,IP:...").
// Valid from `from` to `until` seconds around now.
inline Identity make_identity(const std::string& subject, const Identity* issuer,
                              const std::string& names, long from = -3600, long until = 86400) {
  Identity out;
  out.key.reset(EVP_EC_gen("P-256"));
  out.cert.reset(X509_new());
  X509* x = out.cert.get();
  static std::atomic<long> serial{1};
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
  X509_gmtime_adj(X509_getm_notBefore(x), from);
  X509_gmtime_adj(X509_getm_notAfter(x), until);
  X509_set_pubkey(x, out.key.get());
  X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(subject.c_str()), -1, -1, 0);
  X509* issuer_cert = issuer ? issuer->cert.get() : x;
  X509_set_issuer_name(x, X509_get_subject_name(issuer_cert));
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer_cert, x, nullptr, nullptr, 0);
  const bool authority = names.empty();
  const std::pair<int, std::string> extensions[] = {
      {NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE"},
      {NID_key_usage, authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature"},
      {NID_subject_key_identifier, "hash"},
      {NID_ext_key_usage, authority ? "" : "serverAuth"},
      {NID_subject_alt_name, names},
  };
  for (const auto& [nid, value] : extensions) {
    if (value.empty()) continue;
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    EXPECT_TRUE(ext) << value;
    if (!ext) continue;
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  EXPECT_GT(X509_sign(x, issuer ? issuer->key.get() : out.key.get(), EVP_sha256()), 0);
  return out;
}

// An authority that nothing on the system trusts, and what it signs.
struct TestAuthority {
  Identity root = make_identity("Quorvane test authority", nullptr, "");
  std::string pem = pem_of(root.cert.get());

  Identity issue(const std::string& names, long from = -3600, long until = 86400) const {
    return make_identity("relay", &root, names, from, until);
  }
};

// A loopback listener on a port of the system's choosing. Each connection, after the TLS
// handshake when there is an identity, is either piped to `forward_port` or answered with a
// redirect to `redirect_to` (read once, answer, close).
class LoopbackFront {
 public:
  struct Setup {
    const Identity* identity = nullptr;  // plain TCP when null
    std::uint16_t forward_port = 0;
    std::string redirect_to;
  };

  explicit LoopbackFront(const Setup& setup)
      : forward_port_(setup.forward_port), redirect_to_(setup.redirect_to) {
    if (setup.identity) {
      tls_.reset(SSL_CTX_new(TLS_server_method()));
      EXPECT_EQ(SSL_CTX_use_certificate(tls_.get(), setup.identity->cert.get()), 1);
      EXPECT_EQ(SSL_CTX_use_PrivateKey(tls_.get(), setup.identity->key.get()), 1);
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    const bool bound = ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
                       ::listen(listener_, 16) == 0 &&
                       ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    EXPECT_TRUE(bound);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~LoopbackFront() {
    stop_ = true;
    acceptor_.join();  // no connection is added after this
    ::close(listener_);
    for (std::thread& t : connections_) t.join();
  }

  std::uint16_t port() const { return port_; }
  // The host name the last TLS client asked for (SNI), empty when it named none.
  std::string server_name() const {
    std::lock_guard lock(mutex_);
    return server_name_;
  }

 private:
  // Waits up to 10 ms for `fd` to become readable; false on time-out or when stopping.
  bool readable(int fd) const {
    pollfd p{fd, POLLIN, 0};
    return !stop_ && ::poll(&p, 1, 10) == 1;
  }

  void accept_loop() {
    while (!stop_) {
      if (!readable(listener_)) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      connections_.emplace_back([this, fd] {
        serve(fd);
        ::close(fd);
      });
    }
  }

  void serve(int fd) {
    timeval limit{2, 0};  // a stalled TLS record cannot hold the front up for long
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    OpenSslPtr<SSL> ssl;
    if (tls_) {
      ssl.reset(SSL_new(tls_.get()));
      SSL_set_fd(ssl.get(), fd);
      if (SSL_accept(ssl.get()) != 1) return;  // the client refused us: that is the test's point
      const char* name = SSL_get_servername(ssl.get(), TLSEXT_NAMETYPE_host_name);
      std::lock_guard lock(mutex_);
      server_name_ = name ? name : "";
    }
    auto receive = [&](char* buf, int size) {
      return ssl ? SSL_read(ssl.get(), buf, size)
                 : static_cast<int>(::recv(fd, buf, static_cast<std::size_t>(size), 0));
    };
    auto send_all = [&](const char* data, int size) {
      while (size > 0) {
        const int n =
            ssl ? SSL_write(ssl.get(), data, size)
                : static_cast<int>(::send(fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL));
        if (n <= 0) return false;
        data += n;
        size -= n;
      }
      return true;
    };
    char buf[16384];
    if (!redirect_to_.empty()) {
      if (!readable_or_pending(fd, ssl.get(), 2000) || receive(buf, sizeof buf) <= 0) return;
      const std::string answer = "HTTP/1.1 302 Found\r\nLocation: " + redirect_to_ +
                                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      send_all(answer.data(), static_cast<int>(answer.size()));
      if (ssl) SSL_shutdown(ssl.get());
      return;
    }
    const int up = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(forward_port_);
    if (::connect(up, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      while (!stop_) {
        pollfd p[2] = {{fd, POLLIN, 0}, {up, POLLIN, 0}};
        const bool buffered = ssl && SSL_pending(ssl.get()) > 0;
        if (!buffered && ::poll(p, 2, 10) <= 0) continue;
        if (buffered || (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
          const int n = receive(buf, sizeof buf);
          if (n <= 0 || ::send(up, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
        }
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
          const auto n = ::recv(up, buf, sizeof buf, 0);
          if (n <= 0 || !send_all(buf, static_cast<int>(n))) break;
        }
      }
    }
    ::close(up);
  }

  static bool readable_or_pending(int fd, SSL* ssl, int ms) {
    if (ssl && SSL_pending(ssl) > 0) return true;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
  }

  OpenSslPtr<SSL_CTX> tls_;
  std::uint16_t forward_port_ = 0;
  std::string redirect_to_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string server_name_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace qv::test
