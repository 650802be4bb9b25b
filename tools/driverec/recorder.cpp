// The recorder's run. Connections are taken while no drive is recorded; the
// first one whose first record is a drive record becomes the drive, the
// listener closes and the others are dropped, as is any connection that sends
// no record in time. The drive ends when its peer closes the stream.
#include "tools/driverec/recorder.h"

#include "platform/plat_net.h"
#include "platform/plat_os.h"
#include "tools/driverec/record.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Where the records go, and how much of them surely went there.
struct Output {
  FILE* file = nullptr;
  std::string name;        // for messages: "\"drive1.txt\"" or "standard output"
  bool failed = false;     // a write, flush or close failed; nothing more is written
  uint64_t written = 0;    // records handed to the system by a flush that succeeded
  uint64_t unflushed = 0;  // records in the stream's buffer since the last flush
};

void output_failed(Output* out, const char* what, int error) {
  out->failed = true;
  fprintf(stderr, "driverec: cannot %s %s: %s\n", what, out->name.c_str(), strerror(error));
}

void output_record(Output* out, const char* data, size_t size) {
  if (out->failed) return;
  if (fwrite(data, 1, size, out->file) != size) {
    output_failed(out, "write", errno);
    return;
  }
  out->unflushed++;
}

void output_flush(Output* out) {
  if (out->failed) return;
  if (fflush(out->file) != 0) {
    output_failed(out, "write", errno);
    return;
  }
  out->written += out->unflushed;
  out->unflushed = 0;
}

void output_close(Output* out) {
  output_flush(out);
  if (out->file == stdout) return;
  if (fclose(out->file) != 0 && !out->failed) output_failed(out, "close", errno);
  out->file = nullptr;
}

// The drive's figures.
struct Drive {
  Output* out = nullptr;
  uint64_t records = 0;
  uint64_t malformed = 0;
  uint64_t not_finite = 0;
};

void report_malformed(Drive* drive, uint64_t at, const std::string& reason) {
  drive->malformed++;
  fprintf(stderr, "driverec: malformed record at byte %llu: %s\n", static_cast<unsigned long long>(at), reason.c_str());
}

// Checks one record as split_records hands it over; with the reason when malformed.
RecordCheck check_split(const char* data, size_t held, uint64_t size, std::string* reason) {
  if (size > RECORD_MAX_BYTES) {
    *reason = "is longer than " + std::to_string(RECORD_MAX_BYTES) + " bytes (" + std::to_string(size) + " bytes)";
    return RECORD_MALFORMED;
  }
  return check_record(data, held, reason);
}

void take_record(Drive* drive, const char* data, size_t held, uint64_t at, uint64_t size) {
  drive->records++;
  std::string reason;
  RecordCheck check = check_split(data, held, size, &reason);
  if (check == RECORD_MALFORMED) {
    report_malformed(drive, at, reason);
    return;
  }
  if (check == RECORD_NOT_FINITE) drive->not_finite++;
  output_record(drive->out, data, held);
}

// A connection that has not yet sent its first record.
struct Waiting {
  PlatSocket socket = -1;
  char address[64] = "";
  uint32_t since_ms = 0;  // when it was taken, by plat_tick_ms
  RecordSplitter splitter;
};

void drop(Waiting* peer, const std::string& why) {
  fprintf(stderr, "driverec: dropped the connection from %s: %s\n", peer->address, why.c_str());
  plat_net_close(peer->socket);
  peer->socket = -1;
}

// What became of a waiting connection after bytes came in.
enum Verdict { STILL_WAITING, DROPPED, BECAME_DRIVE };

// Feeds bytes of a waiting connection. Its first record decides: a drive
// record makes it the drive (that record and the rest are the drive's),
// anything else drops it.
Verdict feed_waiting(Waiting* peer, const char* data, size_t size, Drive* drive) {
  Verdict verdict = STILL_WAITING;
  split_records(&peer->splitter, data, size, [&](const char* record, size_t held, uint64_t at, uint64_t record_size) {
    if (verdict == DROPPED) return;
    if (verdict == STILL_WAITING) {
      std::string reason;
      if (check_split(record, held, record_size, &reason) == RECORD_MALFORMED) {
        drop(peer, "its first record is malformed: " + reason);
        verdict = DROPPED;
        return;
      }
      fprintf(stderr, "driverec: connected\n");
      verdict = BECAME_DRIVE;
    }
    take_record(drive, record, held, at, record_size);
  });
  return verdict;
}

void drop_idle(std::vector<Waiting>* waiting, uint32_t idle_ms) {
  uint32_t now = plat_tick_ms();
  for (Waiting& peer : *waiting)
    if (now - peer.since_ms >= idle_ms) drop(&peer, "it sent no record within " + std::to_string(idle_ms) + " ms");
}

void remove_dropped(std::vector<Waiting>* waiting) {
  std::vector<Waiting> kept;
  for (Waiting& peer : *waiting)
    if (peer.socket >= 0) kept.push_back(std::move(peer));
  waiting->swap(kept);
}

// Time until the next waiting connection runs out of time, in ms.
uint32_t next_timeout(const std::vector<Waiting>& waiting, uint32_t idle_ms) {
  uint32_t timeout = PLAT_NET_FOREVER;
  uint32_t now = plat_tick_ms();
  for (const Waiting& peer : waiting) {
    uint32_t waited = now - peer.since_ms;
    uint32_t left = waited >= idle_ms ? 0 : idle_ms - waited;
    if (left < timeout) timeout = left;
  }
  return timeout;
}

void accept_waiting(PlatSocket listener, std::vector<Waiting>* waiting) {
  Waiting peer;
  peer.socket = plat_net_accept_now(listener, peer.address, sizeof peer.address);
  if (peer.socket < 0) return;
  peer.since_ms = plat_tick_ms();
  remove_dropped(waiting);
  if (waiting->size() >= RECORDER_MAX_WAITING) {
    drop(&waiting->front(), "too many connections wait for their first record");
    waiting->erase(waiting->begin());
  }
  waiting->push_back(std::move(peer));
}

// Serves connections until one becomes the drive; its socket and splitter go
// to *socket and *splitter. Closes the listener. False when waiting failed.
bool wait_for_drive(PlatSocket listener, uint32_t idle_ms, Drive* drive, PlatSocket* socket, RecordSplitter* splitter) {
  std::vector<Waiting> waiting;
  static char buffer[65536];
  for (;;) {
    drop_idle(&waiting, idle_ms);
    remove_dropped(&waiting);
    std::vector<PlatSocket> sockets = {listener};
    for (const Waiting& peer : waiting) sockets.push_back(peer.socket);
    std::unique_ptr<bool[]> ready(new bool[sockets.size()]);
    if (plat_net_wait_readable(sockets.data(), sockets.size(), next_timeout(waiting, idle_ms), ready.get()) < 0) {
      plat_net_close(listener);
      for (Waiting& peer : waiting) plat_net_close(peer.socket);
      return false;
    }
    for (size_t i = 1; i < sockets.size(); i++) {
      if (!ready[i]) continue;
      Waiting* peer = &waiting[i - 1];
      long n = plat_net_recv(peer->socket, buffer, sizeof buffer);
      if (n == 0) {
        drop(peer, "it closed the stream before its first record");
        continue;
      }
      if (n < 0) {
        drop(peer, std::string("the stream failed: ") + plat_net_recv_error());
        continue;
      }
      if (feed_waiting(peer, buffer, size_t(n), drive) != BECAME_DRIVE) continue;
      *socket = peer->socket;
      *splitter = std::move(peer->splitter);
      peer->socket = -1;
      plat_net_close(listener);  // before the others go: they may try again at once
      for (Waiting& other : waiting)
        if (other.socket >= 0) drop(&other, "a drive is being recorded from another connection");
      return true;
    }
    if (ready[0]) accept_waiting(listener, &waiting);
  }
}

bool parse_number(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  errno = 0;
  long value = strtol(text, &end, 10);
  if (!*text || *end || errno != 0 || value < low || value > high) return false;
  *out = value;
  return true;
}

}  // namespace

bool parse_recorder_args(int argc, const char* const* argv, RecorderOptions* out, std::string* error) {
  *out = RecorderOptions{};
  int i = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (i + 1 >= argc) {
      *error = std::string("\"") + argv[i] + "\" needs a value";
      return false;
    }
    long value = 0;
    if (strcmp(argv[i], "--bind") == 0) {
      out->bind = argv[i + 1];
      out->bind_given = true;
    } else if (strcmp(argv[i], "--idle-ms") == 0 && parse_number(argv[i + 1], 1, 3600000, &value)) {
      out->idle_ms = uint32_t(value);
    } else if (strcmp(argv[i], "--idle-ms") == 0) {
      *error = std::string("\"") + argv[i + 1] + "\" is no time for --idle-ms (1 ... 3600000 ms)";
      return false;
    } else {
      *error = std::string("\"") + argv[i] + "\" is no option";
      return false;
    }
  }
  if (argc - i < 1 || argc - i > 2) {
    *error = "PORT and at most one FILE are expected";
    return false;
  }
  long port = 0;
  if (!parse_number(argv[i], 1, 65535, &port)) {
    *error = std::string("\"") + argv[i] + "\" is no port (1 ... 65535)";
    return false;
  }
  out->port = int(port);
  if (argc - i == 2) out->file = argv[i + 1];
  return true;
}

int run_recorder(const RecorderOptions& options) {
  Output out;
  out.file = stdout;
  out.name = "standard output";
  if (!options.file.empty()) {
    out.name = "\"" + options.file + "\"";
    out.file = fopen(options.file.c_str(), "wb");
    if (!out.file) {
      fprintf(stderr, "driverec: cannot write %s: %s\n", out.name.c_str(), strerror(errno));
      return RECORDER_CANNOT_START;
    }
  }
  std::string where = "port " + std::to_string(options.port);
  if (options.bind_given) where += " of " + options.bind;
  PlatSocket listener = plat_net_listen(options.bind.c_str(), options.port, nullptr);
  if (listener < 0) {
    fprintf(stderr, "driverec: cannot listen on %s\n", where.c_str());
    if (out.file != stdout) fclose(out.file);
    return RECORDER_CANNOT_START;
  }
  fprintf(stderr, "driverec: waiting on %s\n", where.c_str());

  Drive drive;
  drive.out = &out;
  PlatSocket s = -1;
  RecordSplitter splitter;
  bool connected = wait_for_drive(listener, options.idle_ms, &drive, &s, &splitter);
  if (!connected) {
    fprintf(stderr, "driverec: no connection\n");
    if (out.file != stdout) fclose(out.file);
    return RECORDER_CANNOT_START;
  }
  output_flush(&out);

  bool stream_failed = false;
  static char buffer[65536];
  long n;
  while ((n = plat_net_recv(s, buffer, sizeof buffer)) > 0) {
    split_records(&splitter, buffer, size_t(n), [&](const char* record, size_t held, uint64_t at, uint64_t size) {
      take_record(&drive, record, held, at, size);
    });
    output_flush(&out);  // every record is on the disk side at once
  }
  if (n < 0) {
    stream_failed = true;
    fprintf(stderr, "driverec: the stream failed after %llu bytes: %s\n", static_cast<unsigned long long>(splitter.offset),
            plat_net_recv_error());
  }
  if (splitter.partial_size > 0) {
    drive.malformed++;
    fprintf(stderr, "driverec: malformed record at byte %llu: the stream ended inside it (%llu bytes)\n",
            static_cast<unsigned long long>(splitter.record_start), static_cast<unsigned long long>(splitter.partial_size));
  }
  plat_net_close(s);
  output_close(&out);

  std::string summary = "driverec: " + std::to_string(drive.records) + " records, " + std::to_string(drive.malformed) + " malformed";
  if (drive.not_finite > 0) summary += ", " + std::to_string(drive.not_finite) + " with nan or inf";
  if (out.failed) summary += ", at most " + std::to_string(out.written) + " written";
  fprintf(stderr, "%s\n", summary.c_str());
  if (out.failed) return RECORDER_WRITE_FAILED;
  if (stream_failed) return RECORDER_STREAM_FAILED;
  return drive.malformed ? RECORDER_MALFORMED : RECORDER_OK;
}
