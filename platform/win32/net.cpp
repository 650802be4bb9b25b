// The TCP client of the drive-record stream on Winsock 2: connect with a time
// limit, what the send queue (net_queue.cpp) needs of the system, and the
// small server side the recorder uses. Error numbers are Winsock's;
// plat_error_text words them as on Linux.
#include "platform/plat_net.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/os_net.h"
#include "platform/plat_os.h"

namespace {

// Windows does not tell how much of what it took the peer has acknowledged,
// so the send queue counts the peer as taking data while the system takes
// bytes from the queue (os_net_unacknowledged); the send buffer is kept small
// so that a peer that reads nothing backs the stream up within the stall time.
const int SendBufferBytes = 64 * 1024;

bool started() {
  static bool ok = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}

SOCKET handle(PlatSocket s) { return SOCKET(unsigned(s)); }

// An IPv4 address (network order) and port as a socket address.
sockaddr_in ipv4_endpoint(u_long address, int port) {
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = address;
  return a;
}

bool set_blocking(SOCKET s, bool blocking) {
  u_long non_blocking = blocking ? 0 : 1;
  return ioctlsocket(s, FIONBIO, &non_blocking) == 0;
}

// Waits at most ms for s to become writable (true) or to fail (*error set).
int wait_writable(SOCKET s, uint32_t ms, int* error) {
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval limit = {long(ms / 1000), long(ms % 1000) * 1000};
  int r = select(0, nullptr, &writable, &failed, &limit);
  if (r < 0) *error = WSAGetLastError();
  if (r > 0 && FD_ISSET(s, &failed)) {
    int so_error = 0;
    int len = sizeof so_error;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len);
    *error = so_error != 0 ? so_error : WSAECONNREFUSED;
    return -1;
  }
  return r;
}

// A dotted IPv4 address by the same rules as on Linux (inet_aton's, which
// Winsock lacks): "a.b.c.d" and the short forms "a.b.c", "a.b", "a" whose last
// part fills the remaining bytes; each part decimal, octal with a leading 0 or
// hexadecimal with 0x; nothing after the address, not even a blank. Unlike
// inet_addr it takes 255.255.255.255 as an address.
bool parse_ipv4(const char* text, unsigned long* address) {
  if (!text || !*text) return false;
  uint32_t parts[4];
  int count = 0;
  const char* p = text;
  for (;;) {
    if (*p < '0' || *p > '9') return false;
    uint64_t value = 0;
    int base = 10;
    if (*p == '0') {
      p++;
      if (*p == 'x' || *p == 'X') {
        base = 16;
        p++;
      } else {
        base = 8;
      }
    }
    for (;; p++) {
      int digit;
      if (*p >= '0' && *p <= '9') digit = *p - '0';
      else if (base == 16 && *p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
      else if (base == 16 && *p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
      else break;
      if (digit >= base) return false;
      value = value * uint64_t(base) + uint64_t(digit);
      if (value > 0xffffffffull) return false;
    }
    if (*p == '.') {
      if (count >= 3 || value > 0xff) return false;
      parts[count++] = uint32_t(value);
      p++;
      continue;
    }
    if (*p != '\0') return false;
    // The last part fills the bytes the earlier ones left.
    const uint64_t limit = 0xffffffffull >> (8 * count);
    if (value > limit) return false;
    uint32_t host = uint32_t(value);
    for (int i = 0; i < count; i++) host |= parts[i] << (24 - 8 * i);
    *address = htonl(host);
    return true;
  }
}

}  // namespace

uint64_t os_net_clock_ms() { return GetTickCount64(); }

long os_net_send_now(PlatSocket s, const char* data, size_t size, int* error) {
  size_t done = 0;
  while (done < size) {
    int chunk = size - done > 1u << 30 ? 1 << 30 : int(size - done);
    int n = send(handle(s), data + done, chunk, 0);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    int e = WSAGetLastError();
    if (n < 0 && e == WSAEWOULDBLOCK) break;
    *error = n < 0 ? e : WSAECONNABORTED;
    return -1;
  }
  return long(done);
}

PlatNetFailure os_net_failure_of_error(int error) {
  if (error == WSAESHUTDOWN || error == WSAECONNABORTED) return PLAT_NET_CLOSED;
  if (error == WSAECONNRESET) return PLAT_NET_RESET;
  return PLAT_NET_ERROR;
}

int os_net_wait_writable(PlatSocket s, uint32_t ms, int* error) { return wait_writable(handle(s), ms, error); }

bool os_net_unacknowledged(PlatSocket, uint64_t*) { return false; }

PlatConnectResult os_net_connect(const char* ip, int port, uint32_t timeout_ms, PlatSocket* out, int* error) {
  *out = -1;
  int ignored = 0;
  if (!error) error = &ignored;
  *error = 0;
  if (!started()) {
    *error = WSANOTINITIALISED;
    return PLAT_CONNECT_FAILED;
  }
  unsigned long address = 0;
  if (!parse_ipv4(ip, &address)) return PLAT_CONNECT_BAD_ADDRESS;
  if (port <= 0 || port > 65535) return PLAT_CONNECT_BAD_PORT;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    *error = WSAGetLastError();
    return PLAT_CONNECT_FAILED;
  }
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  set_blocking(s, false);
  int buffer = SendBufferBytes;
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
  sockaddr_in peer = ipv4_endpoint(address, port);
  if (connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    int e = WSAGetLastError();
    if (e != WSAEWOULDBLOCK) {
      *error = e;
      closesocket(s);
      return PLAT_CONNECT_FAILED;
    }
    uint64_t deadline = os_net_clock_ms() + timeout_ms;
    for (;;) {
      uint64_t now = os_net_clock_ms();
      if (now >= deadline) {
        closesocket(s);
        return PLAT_CONNECT_TIMED_OUT;
      }
      if (plat_stop_signal() != 0) {
        closesocket(s);
        return PLAT_CONNECT_STOPPED;
      }
      // Short waits, so a stop request (which interrupts no wait here) is seen.
      uint32_t slice = deadline - now < 50 ? uint32_t(deadline - now) : 50;
      int r = wait_writable(s, slice, error);
      if (r < 0) {
        closesocket(s);
        return PLAT_CONNECT_FAILED;
      }
      if (r > 0) break;
    }
  }
  *out = PlatSocket(unsigned(s));
  return PLAT_CONNECT_OK;
}

bool plat_net_set_no_delay(PlatSocket s, bool on) {
  BOOL value = on ? TRUE : FALSE;
  return s >= 0 &&
         setsockopt(handle(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

void os_net_close(PlatSocket s) { closesocket(handle(s)); }

PlatSocket plat_net_listen(const char* ip, int port, int* bound_port) {
  if (!started()) return -1;
  unsigned long address = 0;
  if (!parse_ipv4(ip, &address) || port < 0 || port > 65535) return -1;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return -1;
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  // No SO_REUSEADDR: on Windows it would let a second program take the port.
  BOOL exclusive = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in self = ipv4_endpoint(address, port);
  int len = sizeof self;
  if (bind(s, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 || listen(s, 1) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&self), &len) != 0) {
    closesocket(s);
    return -1;
  }
  if (bound_port) *bound_port = ntohs(self.sin_port);
  return PlatSocket(unsigned(s));
}

PlatSocket plat_net_accept(PlatSocket listener) {
  SOCKET s = accept(handle(listener), nullptr, nullptr);
  return s == INVALID_SOCKET ? -1 : PlatSocket(unsigned(s));
}

namespace {
thread_local int LastRecvError = 0;
}

long plat_net_recv(PlatSocket s, void* buffer, size_t size) {
  int n = recv(handle(s), static_cast<char*>(buffer), size > 1u << 30 ? 1 << 30 : int(size), 0);
  if (n < 0) LastRecvError = WSAGetLastError();
  return long(n);
}

const char* plat_net_recv_error() { return plat_error_text(LastRecvError); }

int plat_net_wait_readable(const PlatSocket* sockets, size_t count, uint32_t timeout_ms, bool* ready) {
  std::vector<WSAPOLLFD> polled(count);
  for (size_t i = 0; i < count; i++) {
    polled[i].fd = handle(sockets[i]);
    polled[i].events = POLLRDNORM;
    polled[i].revents = 0;
    ready[i] = false;
  }
  int wait_ms = timeout_ms == PLAT_NET_FOREVER ? -1 : int(timeout_ms);
  int r = WSAPoll(polled.data(), ULONG(count), wait_ms);
  if (r <= 0) return r < 0 ? -1 : 0;
  for (size_t i = 0; i < count; i++) ready[i] = polled[i].revents != 0;
  return r;
}

PlatSocket plat_net_accept_now(PlatSocket listener, char* peer, size_t peer_size) {
  if (peer_size > 0) peer[0] = 0;
  // Non-blocking: a connection reset before it was taken leaves the queue empty.
  SOCKET l = handle(listener);
  set_blocking(l, false);
  sockaddr_in from;
  int len = sizeof from;
  memset(&from, 0, sizeof from);
  SOCKET s = accept(l, reinterpret_cast<sockaddr*>(&from), &len);
  set_blocking(l, true);
  if (s == INVALID_SOCKET) return -1;
  // The stream itself is read blocking once the wait has said it is readable.
  if (!set_blocking(s, true)) {
    closesocket(s);
    return -1;
  }
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  if (peer_size > 0) {
    char ip[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    snprintf(peer, peer_size, "%s:%u", ip, unsigned(ntohs(from.sin_port)));
  }
  return PlatSocket(unsigned(s));
}
