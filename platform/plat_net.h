// Network group: the TCP client that streams drive records to a recording
// computer. Connecting has a time limit, and sending never blocks the frame:
// what the socket cannot take at once waits in a bounded queue, and a peer
// that takes nothing for too long counts as a failed send.
#pragma once
#include <cstddef>
#include <cstdint>

typedef int PlatSocket;  // -1: none

// Limits of the send queue: a peer that has taken no byte for
// PLAT_NET_STALL_MS while bytes wait, or a queue above PLAT_NET_MAX_QUEUED
// bytes, fails the stream.
const uint32_t PLAT_NET_STALL_MS = 2000;
const size_t PLAT_NET_MAX_QUEUED = size_t(1) << 20;

// Results of plat_net_connect.
enum PlatConnectResult {
  PLAT_CONNECT_OK,
  PLAT_CONNECT_BAD_ADDRESS,  // the text is no IPv4 address (inet_addr rules, nothing after it)
  PLAT_CONNECT_BAD_PORT,     // the port is not 1 ... 65535
  PLAT_CONNECT_FAILED,       // no socket, refused, unreachable (the system's error number says which)
  PLAT_CONNECT_TIMED_OUT,    // no answer within the time limit
  PLAT_CONNECT_STOPPED,      // a stop signal (plat_stop_signal) came during the wait
};

// Opens a TCP stream to the dotted IPv4 address ip (inet_addr rules: "a.b.c.d"
// and its shorter forms, 255.255.255.255 included; text after the address,
// even after a blank, makes it no address) and port, waiting at most timeout_ms for the peer.
// On PLAT_CONNECT_OK *out is the socket; otherwise -1, and with
// PLAT_CONNECT_FAILED *error (when given) is the system's error number.
PlatConnectResult plat_net_connect(const char* ip, int port, uint32_t timeout_ms, PlatSocket* out,
                                   int* error = nullptr);
// TCP no-delay (Nagle's algorithm off when on). False when it cannot be set.
bool plat_net_set_no_delay(PlatSocket s, bool on);
// Appends the bytes to the socket's send queue and hands the kernel as much of
// the queue as it takes now, in order, without waiting. False when the stream
// has failed: the peer closed or reset it, the peer has taken nothing for
// PLAT_NET_STALL_MS, or the queue would exceed PLAT_NET_MAX_QUEUED. The caller
// then closes the socket. The bytes of one call are queued whole or not at all.
bool plat_net_send(PlatSocket s, const void* data, size_t size);
// Why a stream failed: the reason of the send or flush that returned false.
enum PlatNetFailure {
  PLAT_NET_OK,          // no failure
  PLAT_NET_CLOSED,      // the peer closed the stream (broken pipe)
  PLAT_NET_RESET,       // the peer reset the stream
  PLAT_NET_STALLED,     // the peer took nothing for the stall time while bytes waited
  PLAT_NET_QUEUE_FULL,  // PLAT_NET_MAX_QUEUED bytes would have waited
  PLAT_NET_ERROR,       // another error of the system (*error says which)
};
// The reason a stream failed, with the system's error number for
// PLAT_NET_ERROR (when error is given). PLAT_NET_OK for an unknown socket.
PlatNetFailure plat_net_failure(PlatSocket s, int* error = nullptr);
// Bytes waiting in the socket's queue.
size_t plat_net_queued(PlatSocket s);
// Waits until the queue has gone out; gives up when the peer has taken
// nothing for timeout_ms. False when bytes are left or the stream failed.
bool plat_net_flush(PlatSocket s, uint32_t timeout_ms);
// Closes the socket and drops its queue.
void plat_net_close(PlatSocket s);

// Server side, for the recorder tool and tests: a listening TCP socket on
// port (0: any free port) bound to address ip, its port, and accepting one
// connection (blocking). recv returns bytes read, 0 at the end of the stream,
// -1 on an error.
PlatSocket plat_net_listen(const char* ip, int port, int* bound_port);
PlatSocket plat_net_accept(PlatSocket listener);
long plat_net_recv(PlatSocket s, void* buffer, size_t size);

// Server side for a recorder that serves several peers at once.
// Waits at most timeout_ms (PLAT_NET_FOREVER: no limit) until one of the
// count sockets is readable: a listener with a connection waiting, a stream
// with bytes, its end or an error. Sets ready[i] for each socket; returns how
// many are ready, 0 at the time limit, -1 on an error.
const uint32_t PLAT_NET_FOREVER = 0xffffffffu;
int plat_net_wait_readable(const PlatSocket* sockets, size_t count, uint32_t timeout_ms, bool* ready);
// Accepts a connection waiting on listener without blocking and writes the
// peer's address as "a.b.c.d:port" to peer (cut to peer_size - 1 characters).
// -1 when no connection waits or it failed.
PlatSocket plat_net_accept_now(PlatSocket listener, char* peer, size_t peer_size);
// The reason of the last failed plat_net_recv on this thread, as text
// ("Connection reset by peer").
const char* plat_net_recv_error();
