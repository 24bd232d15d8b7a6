// The relay's limits on connections, on the frames waiting for its clients and on the messages
// still coming in from them, with their defaults: the one place they are written, read by the
// relay's options and by the classes that enforce them (places.h, memory_shares.h).
//
// Every share is kept for an address and for its neighbourhood (origin.h): one machine or
// household, and the network around it. A neighbourhood gets `per_neighbourhood` of the relay's
// places (four times an address's `per_address`) and half of each memory budget (twice an
// address's share): a campus or a carrier-grade NAT of a few dozen players, each with a socket
// and a few kilobytes in flight, is never near that, while a crowd spread over thousands of one
// network's addresses (a /48 holds 65,536 /64s) holds no more, and the rest of the relay is left
// to players elsewhere. A network past its share sheds within itself, its own players among them,
// so the share is kept large enough that only a crowd ever reaches it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace qv::relay {

// How fast one client may send (allowance.h): token buckets, a burst of the first figure and then
// the second a second, past which the client is closed for sending too fast. Every message a client
// sends fans out to its whole room, so one fast sender would fill every other member's queue; and
// every ping it sends, the relay answers. The rates sit far above what a person or the game sends:
// honest play never meets them.
struct SenderLimits {
  // Bytes of every message, Commands and Checksums above all, and of every ping and pong. The
  // game's computer players send under a kilobyte a turn between them, and a person ordering
  // hundreds of ships ten times a second about 30 KB a second; eight members at this rate still
  // make under 1 MB a second for each reader.
  double traffic_bytes = 256 * 1024;
  double traffic_per_second = 64 * 1024;
  // Chat lines: a burst of pasted lines, then one a second.
  double chat_lines = 10;
  double chat_per_second = 1;
  // Room and seat changes, each broadcast as the room's whole state: clicks, not a stream.
  double lobby_changes = 30;
  double lobby_per_second = 10;
  // Pings and pongs, which the relay answers or reads for nothing but their bytes. The game's link
  // pings once every 5 s (NetClient's `ping_every`), a browser never: a client pinging faster
  // than twice a second, beyond a burst, is closed, so that no client has the relay answer its
  // pings faster than that, however it reads what it is sent. A client that does not read holds
  // one pong unsent whatever it sends (outbox.h).
  double control_frames = 16;
  double control_per_second = 2;
  bool enabled = true;  // off only to measure what the other defences hold on their own
};

// Places for connections (places.h). One address gets far fewer than the relay, so that a single
// machine cannot take every place: browsers open about six at a time, and a household behind one
// address plays a few games at most. Within the `household` share, an address's seats in lobbies
// and matches never give way to a newcomer: a café, a LAN party or a carrier-grade NAT seats a few
// dozen players behind one address, and counts cannot tell them from a crowd's.
struct PlaceLimits {
  std::size_t connections = 4096;
  std::size_t per_neighbourhood = 256;
  std::size_t per_address = 64;
  std::size_t household = 32;  // seats of one address that are kept, half its places
  // Sockets and the files being served together; the process's limit on open files, raised as
  // far as it may be at start, lowers it further.
  std::size_t descriptors = SIZE_MAX;
};
static_assert(PlaceLimits{}.per_neighbourhood == 4 * PlaceLimits{}.per_address);
static_assert(PlaceLimits{}.household * 2 == PlaceLimits{}.per_address);

// Descriptors the relay keeps back for itself (the listener, the runtime's) with, for the lobby's
// relay, everything else the game has open, beside those of connections still saying goodbye and
// of newcomers being told they are refused.
inline constexpr std::size_t kOwnDescriptors = 32;

// What each connection holds of either memory budget as its own (memory_shares.h): never shed for
// another's sake, and not counted against the budget. It is the most an honest client holds at
// once: the largest message the game sends in one frame, two Moves of the most units an order
// names (codec::kMaxUnits), fits in it, and so does the read buffer it fills (read_buffer.h); a
// Turn carrying it waits for each member a moment as a frame of about its size.
inline constexpr std::size_t kFairShare = 64 * 1024;

// Frames waiting for clients that read slowly or not at all (memory_shares.h), beyond each
// connection's kFairShare: in all, for one neighbourhood and for one address.
struct WaitingLimits {
  std::size_t total = 128u << 20;
  std::size_t per_neighbourhood = 64u << 20;
  std::size_t per_address = 32u << 20;
};

// Messages coming in (memory_shares.h): what the read buffers of messages not yet whole hold
// beyond each connection's kFairShare, in all, for one neighbourhood and for one address; the
// largest message one client may send; and how long a message may take from its first byte to
// its last, as long as a send may take. The game's messages are a few hundred bytes and come
// whole at once: only a client holding a message back, or sending more than the game ever does,
// meets these.
struct IncomingLimits {
  std::size_t total = 64u << 20;
  std::size_t per_neighbourhood = 32u << 20;
  std::size_t per_address = 16u << 20;
  std::size_t per_connection = 1u << 20;
  std::chrono::milliseconds deadline{15'000};
};

// What each accepted socket may hold in the kernel, set on the listener before it listens, so that
// every connection has them from its first segment and its window is scaled for them: a client
// that does not read, or whose message waits for room, backs up into these and no further, where
// the system's own sizes grow towards net.ipv4.tcp_rmem's and tcp_wmem's largest (megabytes a
// socket). Linux doubles what it is asked for, for its own bookkeeping, and counts that against the
// socket (`kSocketMemory`). A receive buffer of 128 KiB gives a window of about as much: a 192 KB
// order, the most the game sends in a frame, crosses in under two round trips, well within a turn on
// any link of up to 50 ms. The send buffer is the relay's to each member: 64 KiB in flight carries
// a turn's every message at once, and what does not fit waits in the Outbox, where it is counted.
inline constexpr int kReceiveBuffer = 128 * 1024;
inline constexpr int kSendBuffer = 64 * 1024;
// What the kernel holds for one connection at the most: both buffers as it sizes them. It may pass
// a buffer by the last segment it takes into it, so this holds over the relay's connections
// together, not to the byte for each.
inline constexpr std::size_t kSocketMemory = 2 * (kReceiveBuffer + kSendBuffer);

// What a connection holds outside every budget, the same for every client whatever it sends:
// its Beast stream (a read buffer of tcp_frame_size, 1,536 bytes, and its frame buffers), its
// coroutines' frames (two while it is greeted, the connection's and its handshake's, which end
// before the three that serve it begin, its messages', its watch's and its writer's; two while an
// HTTP answer goes out), its timers, its place and its records in both budgets. Measured at 11 to 14
// KiB a connection, idle or in a match; up to Beast's limit of 8 KiB of request fields more while
// its handshake is read.
inline constexpr std::size_t kConnectionMemory = 24 * 1024;
// What the relay holds once, beside every connection's own: the decoding of a message on each
// connection thread (see the table), the refusals' memory of the addresses told, the turn clock's
// record of its lateness, and the allocator's pools and the stacks of its threads.
inline constexpr std::size_t kSharedMemory = 24u << 20;

// Every buffer the relay keeps, what bounds it and which budget counts it: `waiting` (WaitingLimits)
// for what waits to go out, `incoming` (IncomingLimits) for what has come in and not been handled,
// or none, for what every connection holds alike (kConnectionMemory) and what the relay holds
// once. A budget counts every byte (Server::waiting_memory, incoming_memory); its limits bound
// what holders hold beyond their fair shares (memory_shares.h). The socket test that a hostile
// client cannot pass each bound is named beside it.
//
//   per client
//   the request head as it is     kPeekBytes (read_buffer.h), for hello_deadline at    incoming
//     looked at                   most; what is read of it, once, no more
//                                   (RelayHttp.SilentAndSlowClientsAreAnsweredAtTheHeadDeadline)
//   an HTTP request's head        its text as looked at, kPeekBytes at most, until     none
//     answered                    its answer's head is planned, not while a file goes
//   the kernel's receive buffer   2 x kReceiveBuffer, set on every socket: what the    none: the
//                                 client sent and the relay has not read, while its    kernel's
//                                 message waits for room or once it is being closed
//                                   (RelayLoopback.EverySocketHasTheRelaysOwnBuffers)
//   the kernel's send buffer      2 x kSendBuffer, set on every socket: what the       none: the
//                                 client has not taken; the rest waits in the outbox   kernel's
//                                   (RelayLoopback.EverySocketHasTheRelaysOwnBuffers)
//   Beast's read buffer           tcp_frame_size, inside the stream                    none
//     and handshake                 (RelayIncoming.AClientThatBreaksTheFramingIsToldWhy)
//   the message coming in         per_connection + kReadPiece (read_buffer.h), whole   incoming
//                                 by `deadline`; kReadBufferKept between messages
//                                   (RelayIncoming.AMessageMustComeWholeInTimeAndWithinItsSize,
//                                    RelayIncoming.TheClientHoldingTheMostIsClosedAtTheIncomingBudget)
//   a message as it is handled    decoded, at most 16 times the bytes it is charged    none
//                                 for (allowance.h: twice `traffic_bytes` at once), on
//                                 one of kConnectionThreads at a time
//                                   (RelaySlowReader.ItsOrdersAreChargedAsTheyCome)
//   frames waiting to go out      kOutboxFrames and kOutboxBytes (outbox.h), counted   waiting
//                                 from when they wait until written or let go
//                                   (RelayOutbox.AClientTooFarBehindIsDropped,
//                                    RelayHostile.TheReaderFurthestBehindIsClosedAtTheWaitingBudget)
//   the outbox's ring             kRingKept places kept; beyond them, counted until    waiting
//                                 the backlog that grew it is written
//                                   (RelayOutbox.AClientThatDoesNotReadHoldsOnePong)
//   control frames                one pong unsent and the rest of one on its way; a    waiting
//                                 close reply; the pings and pongs a client sends
//                                 charged to its allowance (`control_frames` at once,
//                                 `control_per_second` after, SenderLimits)
//                                   (RelayOutbox.AClientThatDoesNotReadHoldsOnePong,
//                                    RelayPings.APingerPastItsAllowanceIsClosedWhetherItReadsOrNot)
//   the goodbye                   an Error and a close frame of at most 123 bytes of    waiting
//                                 reason (goodbye.h), for kFarewellWait at most
//                                   (RelayOutbox.EndingAndDetachingEndTheQueue)
//   a file's piece on its way     kPieceBytes (http.cpp), for send_deadline a piece    waiting
//                                   (RelayMemory.ADownloadNobodyTakesHoldsOneCountedPiece)
//
//   shared
//   newcomers told why            Refusals::kMostAtOnce sockets, each looking at its   incoming
//                                 request head as above, for kRefusalWait at most;
//                                 kMostRemembered addresses told                       none
//                                   (RelayRefused.ACrowdOfOneNetworkNeverTakesTheWaitingPlaceOfAnother)
//   a room's turn                 kTurnBytes (rooms.h), one block for all members,     waiting,
//                                 counted whole for each member it waits for; one      each member
//                                 of kTurnBlockKept kept once no member holds it
//                                   (RelayRooms.TurnsReuseTheirBlockOnceNoMemberHoldsIt)
//   a room's waiting commands     kPendingMemory a room; beyond kFairShare a room,     none: its own
//                                 kPendingBeyondShares in all rooms (rooms.h)          limits
//                                   (RelayRooms.RoomsTogetherHoldNoMoreThanTheirLimitBeyondFairShares)
//   a Leave past every cap        one Leave command a seat, queued whatever the room   none: the
//                                 holds, so that the others learn of it: a room's      room's seats
//                                 seats at most, once each
//   the log's lines waiting       NoticeLog::kMostWaiting lines (notices.h), of a few  none
//                                 hundred bytes each; the rest counted, not kept
//   a room's checks               kCheckWindow checks of a report a member each        none
//
// So either budget holds at the most kFairShare for every connection that holds a place or is
// still saying goodbye after giving one up (places.h), and its `total` beyond them; the rooms'
// commands kFairShare a room (a room holds a place at least) and kPendingBeyondShares beyond; and
// the rest kConnectionMemory a connection and kSharedMemory in all. Beside what the relay holds,
// the kernel holds at the most kSocketMemory for each connection in its socket buffers.
// RelayMemory.WhatTheRelayHoldsIsWhatItsBudgetsCount holds the heap the relay uses to what its
// budgets count and kConnectionMemory a connection; relay_abuse's case 28 holds its resident
// memory to that and kSharedMemory.

}  // namespace qv::relay
