// driverec PORT [FILE]: the recorder of the drive-record stream. Accepts the
// simulator's connection, writes every record as a text line to FILE (or
// standard output) and names each malformed record with its byte offset.
#include "platform/plat_net.h"
#include "tools/driverec/record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static const char Usage[] =
    "usage: driverec PORT [FILE]\n"
    "  Waits on TCP port PORT (all addresses) for the simulator's drive-record\n"
    "  stream, writes each record as one line to FILE (default: standard output)\n"
    "  and reports malformed records with their byte offset on standard error.\n"
    "  Ends when the simulator closes the stream; exit status 1 when a record\n"
    "  was malformed.\n";

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || strcmp(argv[1], "--help") == 0) {
    fputs(Usage, argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  char* end = nullptr;
  long port = strtol(argv[1], &end, 10);
  if (!*argv[1] || *end || port < 1 || port > 65535) {
    fprintf(stderr, "driverec: \"%s\" is no port (1 ... 65535)\n%s", argv[1], Usage);
    return 2;
  }
  FILE* out = stdout;
  if (argc == 3) {
    out = fopen(argv[2], "wb");
    if (!out) {
      fprintf(stderr, "driverec: cannot write \"%s\"\n", argv[2]);
      return 2;
    }
  }
  PlatSocket listener = plat_net_listen("0.0.0.0", int(port), nullptr);
  if (listener < 0) {
    fprintf(stderr, "driverec: cannot listen on port %ld\n", port);
    return 2;
  }
  fprintf(stderr, "driverec: waiting on port %ld\n", port);
  PlatSocket s = plat_net_accept(listener);
  plat_net_close(listener);
  if (s < 0) {
    fprintf(stderr, "driverec: no connection\n");
    return 2;
  }
  fprintf(stderr, "driverec: connected\n");

  RecordSplitter splitter;
  uint64_t records = 0, malformed = 0;
  char buffer[65536];
  long n;
  while ((n = plat_net_recv(s, buffer, sizeof buffer)) > 0) {
    split_records(&splitter, buffer, size_t(n), [&](const char* record, size_t size, uint64_t at) {
      std::string reason;
      records++;
      if (!check_record(record, size, &reason)) {
        malformed++;
        fprintf(stderr, "driverec: malformed record at byte %llu: %s\n", static_cast<unsigned long long>(at),
                reason.c_str());
        return;
      }
      fwrite(record, 1, size, out);
    });
    fflush(out);  // every record is on the disk side at once
  }
  if (!splitter.partial.empty()) {
    malformed++;
    fprintf(stderr, "driverec: malformed record at byte %llu: the stream ended inside it (%zu bytes)\n",
            static_cast<unsigned long long>(splitter.record_start), splitter.partial.size());
  }
  plat_net_close(s);
  if (out != stdout) fclose(out);
  fprintf(stderr, "driverec: %llu records, %llu malformed\n", static_cast<unsigned long long>(records),
          static_cast<unsigned long long>(malformed));
  return malformed ? 1 : 0;
}
