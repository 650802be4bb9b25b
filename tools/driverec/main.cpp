// driverec [--bind ADDR] [--idle-ms MS] PORT [FILE]: the recorder of the
// drive-record stream. Records one drive: writes every record as a text line
// to FILE (or standard output) and names each malformed record with its byte
// offset.
#include "tools/driverec/recorder.h"

#include <cstdio>
#include <cstring>
#include <string>

static const char Usage[] =
    "usage: driverec [--bind ADDR] [--idle-ms MS] PORT [FILE]\n"
    "  Waits on TCP port PORT for the simulator's drive-record stream, writes\n"
    "  each record of one drive as one line to FILE (default: standard output)\n"
    "  and reports malformed records with their byte offset on standard error.\n"
    "  --bind ADDR   listen on this IPv4 address only (default 0.0.0.0: all)\n"
    "  --idle-ms MS  drop a connection that sends no record within MS ms\n"
    "                (default 10000); others are taken meanwhile\n"
    "  The first connection that sends a drive record is the drive; it ends\n"
    "  when the simulator closes the stream. Exit status: 0 all well, 1 a\n"
    "  record was malformed, 2 could not start, 3 the stream failed (reset),\n"
    "  4 the file could not be written; the highest that applies.\n";

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    fputs(Usage, stdout);
    return 0;
  }
  RecorderOptions options;
  std::string error;
  if (!parse_recorder_args(argc, argv, &options, &error)) {
    fprintf(stderr, "driverec: %s\n%s", error.c_str(), Usage);
    return RECORDER_CANNOT_START;
  }
  return run_recorder(options);
}
