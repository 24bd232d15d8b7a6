// The frames a server writes, as a client's socket reads them: for tests that check what goes on
// the wire itself, frame by frame, Beast's own among them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qv::test {

// A server's frame: its first byte (the final bit and the opcode) and its payload.
struct ServerFrame {
  std::uint8_t first = 0;
  std::string payload;
};

// Takes the first frame off `bytes` when it has come whole; nothing when it has not yet. A
// server's frames are never masked.
inline std::optional<ServerFrame> take_server_frame(std::string& bytes) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (bytes.size() < 2) return std::nullopt;
  EXPECT_EQ(b(1) & 0x80, 0) << "a server's frame is masked";
  std::uint64_t size = b(1) & 0x7F;
  std::size_t head = 2;
  if (size == 126) {
    if (bytes.size() < 4) return std::nullopt;
    size = std::uint64_t{b(2)} << 8 | b(3);
    head = 4;
  } else if (size == 127) {
    if (bytes.size() < 10) return std::nullopt;
    size = 0;
    for (std::size_t i = 2; i < 10; ++i) size = size << 8 | b(i);
    head = 10;
  }
  // The length in the shortest form that holds it, as the RFC requires: a client may refuse any
  // other.
  EXPECT_EQ(head, size < 126 ? 2u : size <= 0xFFFF ? 4u : 10u) << "a length of " << size;
  if (bytes.size() < head + size) return std::nullopt;
  ServerFrame frame{b(0), bytes.substr(head, size)};
  bytes.erase(0, head + size);
  return frame;
}

}  // namespace qv::test
