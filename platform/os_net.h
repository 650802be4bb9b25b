// What the send queue of the drive-record stream (net_queue.cpp) needs of the
// operating system; one implementation per system in platform/posix/net.cpp
// and platform/win32/net.cpp, beside the rest of the sockets.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/plat_net.h"

// A monotonic clock in milliseconds; real time, also under the virtual frame
// clock: the stall rule is about the peer.
uint64_t os_net_clock_ms();
// Opens the TCP stream as plat_net_connect describes (without its queue).
PlatConnectResult os_net_connect(const char* ip, int port, uint32_t timeout_ms, PlatSocket* out, int* error);
// Closes the socket.
void os_net_close(PlatSocket s);
// Hands the system what it takes of data without waiting. Returns the bytes
// taken, or -1 when the stream has failed (*error: the system's error number).
long os_net_send_now(PlatSocket s, const char* data, size_t size, int* error);
// What a system error number of a send or a wait means for the stream.
PlatNetFailure os_net_failure_of_error(int error);
// Waits at most ms until s takes bytes: 1 when it may (or has failed, which the
// next send tells), 0 when the time ran out or the wait was interrupted, -1 on
// an error (*error: the system's error number).
int os_net_wait_writable(PlatSocket s, uint32_t ms, int* error);
// The bytes the system holds for the peer that the peer has not acknowledged
// (unsent plus unacknowledged). False where the system does not tell.
bool os_net_unacknowledged(PlatSocket s, uint64_t* bytes);
