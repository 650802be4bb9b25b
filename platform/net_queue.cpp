// The send queue of the drive-record stream, common to both systems: a
// per-socket queue that never blocks, the stall and size rules that fail a
// stream, and the first failure kept for the caller's message. The sockets
// themselves are the system's (os_net.h).
#include "platform/plat_net.h"

#include "platform/os_net.h"

#include <string>
#include <unordered_map>

namespace {

// Bytes a socket could not take yet, oldest first from offset on, and what
// the peer has taken. Where the system tells what the peer acknowledged
// (os_net_unacknowledged), that is the measure: the bytes handed to the system
// minus what it still holds unsent or unacknowledged; the system's own buffers
// take megabytes from a peer that reads nothing. Where it does not, the peer
// counts as taking data while the system takes bytes from the queue (the
// system's send buffer is kept small so that a peer that reads nothing backs
// the stream up within the stall time).
struct SendQueue {
  std::string bytes;
  size_t offset = 0;
  uint64_t handed = 0;       // bytes given to the system so far
  uint64_t taken = 0;        // bytes the peer has acknowledged, as last seen
  uint64_t progress_ms = 0;  // when the peer last acknowledged bytes, or nothing was waiting
  uint64_t accepted_ms = 0;  // when the system last took bytes from the queue, or nothing was waiting
  PlatNetFailure failure = PLAT_NET_OK;  // the first failure, kept for the caller's message
  int error = 0;                         // its system error number
};

std::unordered_map<PlatSocket, SendQueue> Queues;

// Keeps the first reason a stream failed; returns false for the caller to pass on.
bool fail(SendQueue* q, PlatNetFailure why, int error = 0) {
  if (q->failure == PLAT_NET_OK) {
    q->failure = why;
    q->error = error;
  }
  return false;
}

size_t pending(const SendQueue& q) { return q.bytes.size() - q.offset; }

// Where the system tells the peer's acknowledgements: bytes wait (in the
// system or in the queue) and the peer has acknowledged none of them for
// PLAT_NET_STALL_MS.
bool stalled_unacknowledged(SendQueue* q, uint64_t in_system, uint64_t now) {
  uint64_t taken = q->handed >= in_system ? q->handed - in_system : 0;
  if (taken > q->taken || (in_system == 0 && pending(*q) == 0)) {
    q->taken = taken > q->taken ? taken : q->taken;
    q->progress_ms = now;
    return false;
  }
  return now - q->progress_ms >= PLAT_NET_STALL_MS;
}

// Where it does not: bytes wait in the queue and the system has taken none of
// them for PLAT_NET_STALL_MS.
bool stalled_unaccepted(SendQueue* q, uint64_t now) {
  if (pending(*q) == 0) {
    q->accepted_ms = now;
    return false;
  }
  return now - q->accepted_ms >= PLAT_NET_STALL_MS;
}

}  // namespace

PlatConnectResult plat_net_connect(const char* ip, int port, uint32_t timeout_ms, PlatSocket* out, int* error) {
  PlatConnectResult result = os_net_connect(ip, port, timeout_ms, out, error);
  if (result == PLAT_CONNECT_OK) {
    SendQueue& q = Queues[*out] = SendQueue{};
    q.progress_ms = q.accepted_ms = os_net_clock_ms();
  }
  return result;
}

bool plat_net_send(PlatSocket s, const void* data, size_t size) {
  auto it = Queues.find(s);
  if (it == Queues.end()) return false;
  SendQueue& q = it->second;
  if (q.failure != PLAT_NET_OK) return false;
  uint64_t now = os_net_clock_ms();
  uint64_t in_system = 0;
  bool acknowledges = os_net_unacknowledged(s, &in_system);
  // The peer's acknowledgements are judged before anything more is handed on.
  if (acknowledges && stalled_unacknowledged(&q, in_system, now)) return fail(&q, PLAT_NET_STALLED);
  int error = 0;

  // What waits goes first, so records keep their order on the wire.
  if (pending(q) > 0) {
    long n = os_net_send_now(s, q.bytes.data() + q.offset, pending(q), &error);
    if (n < 0) return fail(&q, os_net_failure_of_error(error), error);
    if (n > 0) q.accepted_ms = now;
    q.handed += uint64_t(n);
    q.offset += size_t(n);
    if (pending(q) == 0) {
      q.bytes.clear();
      q.offset = 0;
    } else if (q.offset > q.bytes.size() / 2) {
      q.bytes.erase(0, q.offset);
      q.offset = 0;
    }
  }
  // The system's acceptance is judged once it has been offered the queue.
  if (!acknowledges && stalled_unaccepted(&q, now)) return fail(&q, PLAT_NET_STALLED);

  const char* bytes = static_cast<const char*>(data);
  if (pending(q) == 0) {
    long n = os_net_send_now(s, bytes, size, &error);
    if (n < 0) return fail(&q, os_net_failure_of_error(error), error);
    q.handed += uint64_t(n);
    if (size_t(n) < size) {
      q.bytes.assign(bytes + n, size - size_t(n));
      q.offset = 0;
      q.accepted_ms = now;
    }
    return true;
  }
  if (pending(q) + size > PLAT_NET_MAX_QUEUED) return fail(&q, PLAT_NET_QUEUE_FULL);
  q.bytes.append(bytes, size);
  return true;
}

PlatNetFailure plat_net_failure(PlatSocket s, int* error) {
  auto it = Queues.find(s);
  if (error) *error = it == Queues.end() ? 0 : it->second.error;
  return it == Queues.end() ? PLAT_NET_OK : it->second.failure;
}

size_t plat_net_queued(PlatSocket s) {
  auto it = Queues.find(s);
  return it == Queues.end() ? 0 : pending(it->second);
}

bool plat_net_flush(PlatSocket s, uint32_t timeout_ms) {
  auto it = Queues.find(s);
  if (it == Queues.end()) return false;
  SendQueue& q = it->second;
  if (q.failure != PLAT_NET_OK) return false;
  uint64_t last_progress = os_net_clock_ms();
  while (pending(q) > 0) {
    uint64_t now = os_net_clock_ms();
    if (now - last_progress >= timeout_ms) return fail(&q, PLAT_NET_STALLED);
    int error = 0;
    int r = os_net_wait_writable(s, uint32_t(timeout_ms - (now - last_progress)), &error);
    if (r < 0) return fail(&q, os_net_failure_of_error(error), error);
    if (r == 0) continue;
    long n = os_net_send_now(s, q.bytes.data() + q.offset, pending(q), &error);
    if (n < 0) return fail(&q, os_net_failure_of_error(error), error);
    if (n > 0) last_progress = os_net_clock_ms();
    q.handed += uint64_t(n);
    q.offset += size_t(n);
  }
  q.bytes.clear();
  q.offset = 0;
  return true;
}

void plat_net_close(PlatSocket s) {
  if (s < 0) return;
  Queues.erase(s);
  os_net_close(s);
}
