// One run of the recorder: its options from the command line, the
// connections that wait until one of them sends the drive, and the drive's
// records written to a file with every failure named and in the exit status.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A connection that has sent no record for this long is dropped, in ms.
const uint32_t RECORDER_IDLE_MS = 10000;
// Connections waiting for their first record at the same time; one more
// drops the one that has waited longest.
const size_t RECORDER_MAX_WAITING = 16;

// Exit statuses; when several apply, the highest.
enum RecorderStatus {
  RECORDER_OK = 0,
  RECORDER_MALFORMED = 1,      // a record of the drive was malformed
  RECORDER_CANNOT_START = 2,   // wrong arguments, the file cannot be made, or no listening
  RECORDER_STREAM_FAILED = 3,  // the drive's connection was reset or failed
  RECORDER_WRITE_FAILED = 4,   // the file (or standard output) could not be written or closed
};

struct RecorderOptions {
  std::string bind = "0.0.0.0";  // IPv4 address listened on; all of the computer's by default
  bool bind_given = false;
  int port = 0;                  // 1 ... 65535
  std::string file;              // empty: standard output
  uint32_t idle_ms = RECORDER_IDLE_MS;
};

// Reads "[--bind ADDR] [--idle-ms MS] PORT [FILE]" (argv[0] is the program).
// False with a one-line reason when the arguments are wrong.
bool parse_recorder_args(int argc, const char* const* argv, RecorderOptions* out, std::string* error);

// Listens, records one drive and reports on standard error; returns the exit status.
int run_recorder(const RecorderOptions& options);
