// The TCP client of the drive-record stream on POSIX sockets: connect with a
// time limit, what the send queue (net_queue.cpp) needs of the system, and
// the small server side the recorder uses.
#include "platform/plat_net.h"

#include "platform/os_net.h"
#include "platform/plat_os.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A dotted IPv4 address by inet_addr's rules ("a.b.c.d", also the short forms
// "a.b.c", "a.b", "a"), nothing after it. inet_addr itself reads an address
// up to a blank and ignores the rest ("10.0.0.1 x" would stream to 10.0.0.1)
// and cannot tell 255.255.255.255 from a failure.
bool parse_ipv4(const char* text, in_addr_t* address) {
  if (!text) return false;
  for (const char* p = text; *p; p++)
    if (isspace(static_cast<unsigned char>(*p))) return false;
  in_addr a;
  if (inet_aton(text, &a) == 0) return false;
  *address = a.s_addr;
  return true;
}

}  // namespace

// Monotonic, so setting the wall clock does not move a connect or wait deadline.
uint64_t os_net_clock_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// MSG_DONTWAIT makes each call non-blocking whatever the socket's mode. MSG_NOSIGNAL turns a
// closed peer into EPIPE instead of SIGPIPE. Returns the bytes taken, which can be fewer than size
// (0 when the kernel buffer is full), or -1 with *error set.
long os_net_send_now(PlatSocket s, const char* data, size_t size, int* error) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = send(s, data + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    *error = errno;
    return -1;  // peer closed or reset, or another error
  }
  return long(done);
}

// EPIPE and ECONNRESET each have their own result; every other errno is a general error.
PlatNetFailure os_net_failure_of_error(int error) {
  if (error == EPIPE) return PLAT_NET_CLOSED;
  if (error == ECONNRESET) return PLAT_NET_RESET;
  return PLAT_NET_ERROR;
}

// 1 when writable, 0 on timeout or on an interrupting signal, -1 with *error on failure. poll also
// reports an error or hang-up as ready, so the next send returns the failure.
int os_net_wait_writable(PlatSocket s, uint32_t ms, int* error) {
  pollfd p = {s, POLLOUT, 0};
  int r = poll(&p, 1, int(ms));
  if (r < 0 && errno == EINTR) return 0;
  if (r < 0) *error = errno;
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// TIOCOUTQ gives the bytes still in the send queue. If the ioctl fails the count reads as 0, so
// the result is always true.
bool os_net_unacknowledged(PlatSocket s, uint64_t* bytes) {
  int in_kernel = 0;  // unsent plus unacknowledged bytes
  if (ioctl(s, TIOCOUTQ, &in_kernel) != 0 || in_kernel < 0) in_kernel = 0;
  *bytes = uint64_t(in_kernel);
  return true;
}

// error may be null. The address and port are checked before a socket exists, so those failures
// leave nothing to close. The socket is created non-blocking and is handed out still non-blocking.
PlatConnectResult os_net_connect(const char* ip, int port, uint32_t timeout_ms, PlatSocket* out, int* error) {
  *out = -1;
  int ignored = 0;
  if (!error) error = &ignored;
  *error = 0;
  in_addr_t address = 0;
  if (!parse_ipv4(ip, &address)) return PLAT_CONNECT_BAD_ADDRESS;
  if (port <= 0 || port > 65535) return PLAT_CONNECT_BAD_PORT;
  int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0) {
    *error = errno;
    return PLAT_CONNECT_FAILED;
  }
  sockaddr_in peer;
  memset(&peer, 0, sizeof peer);
  peer.sin_family = AF_INET;
  peer.sin_port = htons(uint16_t(port));
  peer.sin_addr.s_addr = address;
  if (connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    if (errno != EINPROGRESS) {
      *error = errno;
      close(s);
      return PLAT_CONNECT_FAILED;
    }
    // The deadline is fixed once, and each poll waits only for the time left. Example: timeout
    // 3000 ms, interrupted at 1200 ms, so the next poll waits 1800 ms.
    uint64_t deadline = os_net_clock_ms() + timeout_ms;
    for (;;) {
      uint64_t now = os_net_clock_ms();
      if (now >= deadline) {
        close(s);
        return PLAT_CONNECT_TIMED_OUT;
      }
      pollfd p = {s, POLLOUT, 0};
      int r = poll(&p, 1, int(deadline - now));
      // The stop handler is installed without SA_RESTART, so a stop signal makes poll fail with
      // EINTR and is seen here.
      if (r < 0 && errno == EINTR && plat_stop_signal() != 0) {
        close(s);
        return PLAT_CONNECT_STOPPED;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        *error = errno;
        close(s);
        return PLAT_CONNECT_FAILED;
      }
      if (r == 0) continue;  // the deadline check above ends the wait
      int so_error = 0;
      socklen_t len = sizeof so_error;
      // Becoming writable only means the attempt ended. SO_ERROR tells success from failure, for
      // example a refused connection.
      if (getsockopt(s, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0 || so_error != 0) {
        *error = so_error != 0 ? so_error : errno;
        close(s);
        return PLAT_CONNECT_FAILED;
      }
      break;
    }
  }
  *out = s;
  return PLAT_CONNECT_OK;
}

// A negative socket gives false without any system call.
bool plat_net_set_no_delay(PlatSocket s, bool on) {
  int value = on ? 1 : 0;
  return s >= 0 && setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
}

void os_net_close(PlatSocket s) { close(s); }

// Port 0 lets the system pick one, which is reported through bound_port. The listener blocks, has
// a backlog of 1, and ignores any failure of SO_REUSEADDR.
PlatSocket plat_net_listen(const char* ip, int port, int* bound_port) {
  in_addr_t address = 0;
  if (!parse_ipv4(ip, &address) || port < 0 || port > 65535) return -1;
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0) return -1;
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in self;
  memset(&self, 0, sizeof self);
  self.sin_family = AF_INET;
  self.sin_port = htons(uint16_t(port));
  self.sin_addr.s_addr = address;
  socklen_t len = sizeof self;
  if (bind(s, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 || listen(s, 1) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&self), &len) != 0) {
    close(s);
    return -1;
  }
  if (bound_port) *bound_port = ntohs(self.sin_port);
  return s;
}

// Blocks until a connection arrives, retries on EINTR, and returns -1 with errno set on any other
// failure.
PlatSocket plat_net_accept(PlatSocket listener) {
  for (;;) {
    int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s >= 0 || errno != EINTR) return s;
  }
}

namespace {
// Per thread, so one thread's receive failure does not replace another's.
thread_local int LastRecvError = 0;
}

// 0 means the peer closed. Only a negative result stores the error, which plat_net_recv_error then
// turns into text.
long plat_net_recv(PlatSocket s, void* buffer, size_t size) {
  for (;;) {
    ssize_t n = recv(s, buffer, size, 0);
    if (n >= 0 || errno != EINTR) {
      if (n < 0) LastRecvError = errno;
      return long(n);
    }
  }
}

const char* plat_net_recv_error() { return strerror(LastRecvError); }

// ready must hold count flags. Returns the number of sockets ready, 0 on timeout, or -1. After
// EINTR the remaining time is worked out again from the deadline. Any revents, hang-up or error
// included, marks a socket ready, so its next recv reports the close.
int plat_net_wait_readable(const PlatSocket* sockets, size_t count, uint32_t timeout_ms, bool* ready) {
  std::vector<pollfd> polled(count);
  for (size_t i = 0; i < count; i++) {
    polled[i] = pollfd{sockets[i], POLLIN, 0};
    ready[i] = false;
  }
  uint64_t deadline = os_net_clock_ms() + timeout_ms;
  for (;;) {
    int wait_ms = -1;
    if (timeout_ms != PLAT_NET_FOREVER) {
      uint64_t now = os_net_clock_ms();
      wait_ms = now >= deadline ? 0 : int(deadline - now);
    }
    int r = poll(polled.data(), nfds_t(count), wait_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r;
    for (size_t i = 0; i < count; i++) ready[i] = polled[i].revents != 0;
    return r;
  }
}

PlatSocket plat_net_accept_now(PlatSocket listener, char* peer, size_t peer_size) {
  if (peer_size > 0) peer[0] = 0;
  pollfd p = {listener, POLLIN, 0};
  if (poll(&p, 1, 0) != 1) return -1;
  sockaddr_in from;
  socklen_t len = sizeof from;
  memset(&from, 0, sizeof from);
  // Non-blocking: a connection reset before it was taken leaves the queue empty.
  int s = accept4(listener, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (s < 0) return -1;
  // The stream itself is read blocking once poll has said it is readable.
  int flags = fcntl(s, F_GETFL);
  if (flags < 0 || fcntl(s, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(s);
    return -1;
  }
  if (peer_size > 0) {
    // "?" is left only if inet_ntop fails.
    char ip[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    snprintf(peer, peer_size, "%s:%u", ip, unsigned(ntohs(from.sin_port)));
  }
  return s;
}
