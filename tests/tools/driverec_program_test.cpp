// driverec the program, against loopback streams: malformed and overlong
// records, nan and inf, a file that cannot be written, connections that idle,
// trickle or send garbage before the simulator, and a reset drive.
#include "platform/plat_net.h"
#include "support/temp_dir.h"
#include "tools/driverec/recorder.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <vector>

namespace {

int free_port() {
  int port = 0;
  PlatSocket s = plat_net_listen("127.0.0.1", 0, &port);
  plat_net_close(s);
  return port;
}

// driverec run in a thread of its own with options, its records going to
// FILE (out.txt in a fresh folder unless given) and its messages to a file.
// A run that does not end within a minute is ended (status 124).
struct Recorder {
  // The folder is declared first because members are initialised in declaration order and out and
  // err are built from dir.file; the port is picked when the object is made, before start runs.
  TempDir dir;
  int port = free_port();
  std::string out = dir.file("out.txt");
  std::string err = dir.file("err.txt");
  int status = -1;
  // Atomic because the run's thread sets it while start polls it from the test's thread.
  std::atomic<bool> done{false};
  std::thread thread;

  // target: what follows PORT on the command line, quoted by the caller.
  void start(const std::string& options = "", const std::string& target = "") {
    // An empty target writes to the quoted out.txt; any other text goes onto the command line
    // unchanged, so ">/dev/full" sends the records to standard output redirected to that file.
    std::string to = target.empty() ? "'" + out + "'" : target;
    // timeout ends a run that takes more than 60 s, and the run then ends with status 124; stderr
    // goes to err so start and the tests can read the messages.
    std::string command = "timeout 60 " + std::string(DT_BIN_DIR) + "/tools/driverec " + options + " " +
                          std::to_string(port) + " " + to + " 2>'" + err + "'";
    // The thread records the exit status and sets done; start then polls err.txt every 5 ms, for
    // up to 2000 rounds (10 s), until "waiting on" appears or the run has already ended, as when
    // it cannot open its output.
    thread = std::thread([this, command] {
      int s = std::system(command.c_str());
      // -1 when the shell did not exit normally, for instance when it was killed by a signal.
      status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
      done = true;
    });
    // Connecting to find out whether it listens would be a connection of its own.
    for (int i = 0; i < 2000 && !done && errors().find("waiting on") == std::string::npos; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Joins the run's thread, so it blocks until driverec ends; the destructor joins only when this
  // was not called.
  int finish() {
    thread.join();
    return status;
  }
  ~Recorder() {
    if (thread.joinable()) thread.join();
  }
  std::string errors() const { return read_file_bytes(err); }
  std::string records() const { return read_file_bytes(out); }
};

// s starts at -1, so a failed connection within the 2000 ms limit leaves a negative socket, which
// the callers test with ASSERT_GE.
PlatSocket connect_to(int port) {
  PlatSocket s = -1;
  plat_net_connect("127.0.0.1", port, 2000, &s);
  return s;
}

// Failures are non-fatal expectations, so the test goes on and its later checks still report; the
// flush waits up to 5000 ms for the bytes to go out.
void send_all(PlatSocket s, const std::string& bytes) {
  EXPECT_TRUE(plat_net_send(s, bytes.data(), bytes.size()));
  EXPECT_TRUE(plat_net_flush(s, 5000));
}

// Whether the peer closes the connection within ms (bytes it may send are read).
bool closed_within(PlatSocket s, uint32_t ms) {
  // Waits in 50 ms slices and reads and discards any bytes that arrive; a recv of 0 or less means
  // the peer closed or the stream failed, which counts as closed; an error from the wait gives
  // false at once.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    bool ready = false;
    if (plat_net_wait_readable(&s, 1, 50, &ready) < 0) return false;
    if (!ready) continue;
    char buffer[256];
    if (plat_net_recv(s, buffer, sizeof buffer) <= 0) return true;
  }
  return false;
}

// The local address "127.0.0.1:port" of a connection, as the recorder names it.
std::string local_address(PlatSocket s) {
  sockaddr_storage self;
  socklen_t len = sizeof self;
  getsockname(s, reinterpret_cast<sockaddr*>(&self), &len);
  return "127.0.0.1:" + std::to_string(ntohs(reinterpret_cast<sockaddr_in*>(&self)->sin_port));
}

// One valid record: nine tab-separated fields ending in a line feed, 37 bytes in all; on the wire
// each record is followed by a NUL.
const std::string Good = "1000\t0.50\t12.25\t36.0\t-2.5\t1\t0\t2500\t2\n";

// Each copy gets its NUL terminator, so records(Good, 2) is 2 * (37 + 1) = 76 bytes.
std::string records(const std::string& record, int count) {
  std::string bytes;
  for (int i = 0; i < count; i++) bytes += record + '\0';
  return bytes;
}

// Runs driverec without Recorder, so it retries the connection up to 200 times, 10 ms apart, until
// the program listens.
TEST(DriverecProgram, WritesEveryGoodRecordAndNamesTheMalformedOneByItsOffset) {
  TempDir dir;
  int port = free_port();
  std::string out = dir.file("out.txt"), err = dir.file("err.txt");
  int status = -1;
  std::thread recorder([&] {
    std::string command = std::string(DT_BIN_DIR) + "/tools/driverec " + std::to_string(port) + " '" + out + "' 2>'" + err + "'";
    status = std::system(command.c_str());
  });
  PlatSocket s = -1;
  for (int i = 0; i < 200 && s < 0; i++) {
    if (plat_net_connect("127.0.0.1", port, 1000, &s) != PLAT_CONNECT_OK) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(s, 0);
  std::string good = "1000\t0.50\t12.25\t36.0\t-2.5\t1\t0\t2500\t2\n";
  std::string bad = "1010\t0.50\t12.25\t36.0\n";
  std::string stream = good + '\0' + bad + '\0' + good + '\0';
  EXPECT_TRUE(plat_net_send(s, stream.data(), stream.size()));
  EXPECT_TRUE(plat_net_flush(s, 2000));
  plat_net_close(s);
  recorder.join();
  // Exit status 1 marks a drive that had malformed records; the good records around the bad one
  // are still written.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(read_file_bytes(out), good + good);
  std::string errors = read_file_bytes(err);
  // The bad record starts after the first good record and its NUL: 37 + 1 = byte 38.
  size_t bad_offset = good.size() + 1;
  EXPECT_NE(errors.find("malformed record at byte " + std::to_string(bad_offset) + ": has 4 fields, not nine"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("3 records, 1 malformed"), std::string::npos) << errors;
}

TEST(DriverecProgram, AValidDriveKeepsItsMessagesAndStatus) {
  Recorder r;
  r.start();
  PlatSocket s = connect_to(r.port);
  ASSERT_GE(s, 0);
  send_all(s, records(Good, 3));
  plat_net_close(s);
  EXPECT_EQ(r.finish(), 0);
  EXPECT_EQ(r.records(), Good + Good + Good);
  EXPECT_EQ(r.errors(), "driverec: waiting on port " + std::to_string(r.port) +
                            "\ndriverec: connected\ndriverec: 3 records, 0 malformed\n");
}

TEST(DriverecProgram, RecordsThatCannotBeWrittenFailTheRun) {
  // Status 4: the output opened but writing failed after the records came in. Status 2: the output
  // could not be opened, so driverec ends before it listens.
  const struct {
    const char* name;
    std::string target;  // what follows PORT
    int status;
    std::string message;
    std::string summary;
  } cases[] = {
      {"full disk", "/dev/full", 4, "cannot write \"/dev/full\": No space left on device",
       "1000 records, 0 malformed, at most 0 written\n"},
      {"standard output on a full disk", ">/dev/full", 4, "cannot write standard output: No space left on device",
       "1000 records, 0 malformed, at most 0 written\n"},
      {"a folder", "/", 2, "cannot write \"/\": Is a directory", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    r.start("", c.target);
    PlatSocket s = connect_to(r.port);
    // Nothing ever listens on the port here, so the connection is expected to fail; start's wait
    // loop ended because done was set.
    if (c.status == 2) {
      EXPECT_LT(s, 0) << "nothing listens";
      plat_net_close(s);
    } else {
      ASSERT_GE(s, 0);
      send_all(s, records(Good, 1000));
      plat_net_close(s);
    }
    EXPECT_EQ(r.finish(), c.status);
    std::string errors = r.errors();
    EXPECT_NE(errors.find("driverec: " + c.message + "\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.summary), std::string::npos) << errors;
    // A failed write must not give the plain summary; it gives the one with "at most 0 written".
    EXPECT_EQ(errors.find("1000 records, 0 malformed\n"), std::string::npos) << errors;
  }
}

TEST(DriverecProgram, IdleAndGarbageConnectionsDoNotKeepTheSimulatorOut) {
  Recorder r;
  // The 60 s idle limit keeps the idle connections from being dropped by the timeout, so only the
  // simulator's arrival can drop them.
  r.start("--idle-ms 60000");
  PlatSocket idle = connect_to(r.port);
  PlatSocket half = connect_to(r.port);        // half a record, then nothing
  PlatSocket garbage = connect_to(r.port);     // a probe of another protocol
  PlatSocket quitter = connect_to(r.port);     // closes at once
  ASSERT_GE(idle, 0);
  ASSERT_GE(half, 0);
  ASSERT_GE(garbage, 0);
  ASSERT_GE(quitter, 0);
  send_all(half, "1000\t0.50\t12.25");
  send_all(garbage, std::string("GET / HTTP/1.0\r\n\r\n") + '\0');
  plat_net_close(quitter);
  // The HTTP probe holds CR LF before its terminating NUL, so its first record is malformed and
  // that connection alone is dropped.
  EXPECT_TRUE(closed_within(garbage, 5000)) << "a first record that is no drive record drops the connection";

  PlatSocket simulator = connect_to(r.port);
  ASSERT_GE(simulator, 0);
  send_all(simulator, records(Good, 2));
  // As soon as the simulator's records begin, every connection still waiting for its first record
  // is closed.
  EXPECT_TRUE(closed_within(idle, 5000)) << "the others go when the drive begins";
  EXPECT_TRUE(closed_within(half, 5000));
  PlatSocket late = -1;
  // Once a drive has begun, a new connection is refused.
  EXPECT_NE(plat_net_connect("127.0.0.1", r.port, 1000, &late), PLAT_CONNECT_OK) << "one run records one drive";
  plat_net_close(late);
  send_all(simulator, records(Good, 1));
  plat_net_close(simulator);

  // Exit 0 and "0 malformed": the probe's bad first record does not count against the recorded
  // drive.
  EXPECT_EQ(r.finish(), 0);
  for (PlatSocket p : {idle, half, garbage}) plat_net_close(p);
  EXPECT_EQ(r.records(), Good + Good + Good);
  std::string errors = r.errors();
  EXPECT_NE(errors.find("its first record is malformed: holds a line feed before its end"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("it closed the stream before its first record"), std::string::npos) << errors;
  EXPECT_NE(errors.find("a drive is being recorded from another connection"), std::string::npos) << errors;
  EXPECT_NE(errors.find("driverec: 3 records, 0 malformed\n"), std::string::npos) << errors;
}

TEST(DriverecProgram, ConnectionsThatFillEveryPlaceMakeRoomForTheSimulator) {
  Recorder r;
  r.start();
  std::vector<PlatSocket> idle;
  // Filling every waiting place means the simulator's connection can only get in if the oldest
  // waiting connection is dropped.
  for (size_t i = 0; i < RECORDER_MAX_WAITING; i++) {
    idle.push_back(connect_to(r.port));
    ASSERT_GE(idle.back(), 0);
  }
  PlatSocket simulator = connect_to(r.port);
  ASSERT_GE(simulator, 0);
  EXPECT_TRUE(closed_within(idle[0], 5000)) << "the one that waited longest goes";
  send_all(simulator, records(Good, 2));
  plat_net_close(simulator);
  EXPECT_EQ(r.finish(), 0);
  for (PlatSocket s : idle) plat_net_close(s);
  EXPECT_EQ(r.records(), Good + Good);
  std::string errors = r.errors();
  EXPECT_NE(errors.find("too many connections wait for their first record"), std::string::npos) << errors;
}

TEST(DriverecProgram, AConnectionThatSendsNoRecordInTimeIsDropped) {
  Recorder r;
  r.start("--idle-ms 300");
  PlatSocket idle = connect_to(r.port);
  PlatSocket trickle = connect_to(r.port);
  ASSERT_GE(idle, 0);
  ASSERT_GE(trickle, 0);
  // The names are read while the sockets are still open; they must match the recorder's "dropped
  // the connection from" messages.
  std::string idle_name = local_address(idle), trickle_name = local_address(trickle);
  // One byte every 20 ms: bytes keep coming, records never.
  std::atomic<bool> trickling{true};
  // Stops when the flag clears or a send fails after the peer closed; a single byte with no NUL
  // never completes a record, so the 300 ms limit still applies.
  std::thread trickler([&] {
    for (int i = 0; trickling && i < 1000; i++) {
      if (!plat_net_send(trickle, "7", 1)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  EXPECT_TRUE(closed_within(idle, 10000));
  EXPECT_TRUE(closed_within(trickle, 10000));
  trickling = false;
  trickler.join();
  plat_net_close(idle);
  plat_net_close(trickle);

  PlatSocket simulator = connect_to(r.port);
  ASSERT_GE(simulator, 0) << "the recorder still listens";
  // A drive that pauses longer than the limit (the free camera writes no
  // records) is not dropped.
  send_all(simulator, records(Good, 1));
  // The pause of 800 ms is longer than the 300 ms limit, yet the limit applies only before a
  // connection's first record.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  send_all(simulator, records(Good, 1));
  plat_net_close(simulator);
  EXPECT_EQ(r.finish(), 0);
  EXPECT_EQ(r.records(), Good + Good);
  std::string errors = r.errors();
  for (const std::string& name : {idle_name, trickle_name})
    EXPECT_NE(errors.find("driverec: dropped the connection from " + name + ": it sent no record within 300 ms\n"),
              std::string::npos)
        << errors;
}

TEST(DriverecProgram, AResetDriveEndsWithALineAndStatus3) {
  Recorder r;
  r.start();
  PlatSocket s = connect_to(r.port);
  ASSERT_GE(s, 0);
  send_all(s, records(Good, 2));
  // Waits up to 5 s until both records are in the file, so the reset comes after they were written
  // and not in the middle of them.
  for (int i = 0; i < 1000 && r.records().size() < 2 * Good.size(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Lingering switched on with a zero timeout makes close send RST.
  linger reset = {1, 0};  // closing sends a reset instead of the end of the stream
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
  plat_net_close(s);
  // Status 3 marks a stream that failed; the byte count in the message is the two records with
  // their NULs: 2 * 38 = 76.
  EXPECT_EQ(r.finish(), 3);
  EXPECT_EQ(r.records(), Good + Good);
  std::string errors = r.errors();
  EXPECT_NE(errors.find("driverec: the stream failed after " + std::to_string(2 * (Good.size() + 1)) +
                        " bytes: Connection reset by peer\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("driverec: 2 records, 0 malformed\n"), std::string::npos) << errors;
}

TEST(DriverecProgram, OverlongRecordsAndFieldsAreSkippedWithShortMessages) {
  Recorder r;
  r.start();
  PlatSocket s = connect_to(r.port);
  ASSERT_GE(s, 0);
  // 100 MiB is 104857600 bytes, sent as 100 chunks of 1 MiB with no NUL between them, so all of it
  // is one record.
  const size_t huge = 100u << 20;  // 100 MiB in one record
  // The second field has 50000 digits; the message quotes only its first 32 and gives its length.
  std::string long_field = "1\t" + std::string(50000, '5') + "\t0.00\t0.0\t0.0\t0\t0\t1000\t1\n";
  send_all(s, Good + '\0' + long_field + '\0');
  std::string chunk(1u << 20, 'x');
  for (size_t sent = 0; sent < huge; sent += chunk.size()) send_all(s, chunk);
  // The leading NUL ends the huge record, so the last Good is read as a record of its own.
  send_all(s, std::string(1, '\0') + Good + '\0');
  plat_net_close(s);
  EXPECT_EQ(r.finish(), 1);
  EXPECT_EQ(r.records(), Good + Good);
  std::string errors = r.errors();
  // However large the bad input, the messages stay short, under 1000 bytes.
  EXPECT_LT(errors.size(), 1000u) << errors.substr(0, 2000);
  // The huge record starts after the first Good, the long record and their two NULs: 38 +
  // long_field.size() + 1.
  uint64_t huge_at = Good.size() + 1 + long_field.size() + 1;
  EXPECT_NE(errors.find("malformed record at byte " + std::to_string(Good.size() + 1) +
                        ": field 2 (Xpos) is \"55555555555555555555555555555555...\" (50000 bytes)\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("malformed record at byte " + std::to_string(huge_at) + ": is longer than 65536 bytes (" +
                        std::to_string(huge) + " bytes)\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("4 records, 2 malformed\n"), std::string::npos) << errors;
}

TEST(DriverecProgram, NanAndInfAreRecordedAsTheyCameAndCounted) {
  Recorder r;
  r.start();
  PlatSocket s = connect_to(r.port);
  ASSERT_GE(s, 0);
  // nan and inf are written unchanged and not counted as malformed, so the run still ends with 0;
  // they only add a count to the summary.
  std::string nan = "1010\t-nan\t12.25\t-nan\t-2.5\t1\t0\t2500\t2\n";
  std::string inf = "1020\t0.50\t12.25\tinf\t-inf\t1\t0\t2500\t2\n";
  send_all(s, records(Good, 1) + records(nan, 1) + records(inf, 1) + records(Good, 1));
  plat_net_close(s);
  EXPECT_EQ(r.finish(), 0);
  EXPECT_EQ(r.records(), Good + nan + inf + Good);
  std::string errors = r.errors();
  EXPECT_NE(errors.find("driverec: 4 records, 0 malformed, 2 with nan or inf\n"), std::string::npos) << errors;
}

}  // namespace
