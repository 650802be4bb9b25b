// driverec: the record checks, splitting at zero bytes across any pieces
// with a cap on the bytes held, and the command line.
#include "tools/driverec/record.h"
#include "tools/driverec/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the driverec record tools: check_record's verdict and reason for single records,
// split_records cutting a byte stream into records at zero bytes, and parse_recorder_args turning
// a command line into RecorderOptions. The splitter tests feed the same stream in pieces of
// several sizes through one RecordSplitter, whose partial, partial_size and record_start fields
// carry an unfinished record from one call to the next. Each finished record reaches a callback
// with the bytes held, its start offset in the stream and its full size. Past RECORD_MAX_BYTES,
// only the held bytes are cut short; the size and offsets still count every byte.
TEST(DriverecRecord, NineFieldsInTheirFormats) {
  const std::string long_field(100, '7');
  // The 100-byte second field shows that a message quotes only a prefix of a long bad field and
  // then gives its full length.
  const std::string long_record = "1\t" + long_field + "\t0.00\t0.0\t0.0\t0\t0\t1000\t1\n";
  // An empty reason is expected for RECORD_OK and RECORD_NOT_FINITE, so the test shows that
  // check_record writes a message only for malformed records.
  const struct {
    std::string record;
    RecordCheck check;
    const char* reason;
  } cases[] = {
      {"1797202726294\t0.00\t3778.02\t0.0\t0.0\t4\t0\t1000\t1\n", RECORD_OK, ""},
      {"-5\t-1.23\t-0.01\t-0.1\t-57.3\t0\t-3\t-1\t-1\n", RECORD_OK, ""},
      {"1\t0.00\t0.00\t0.0\t0.0\t0\t0\t1000\n", RECORD_MALFORMED, "has 8 fields, not nine"},
      {"1\t0.00\t0.00\t0.0\t0.0\t0\t0\t1000\t1\t5\n", RECORD_MALFORMED, "has more than nine fields"},
      {"1\t0.0\t0.00\t0.0\t0.0\t0\t0\t1000\t1\n", RECORD_MALFORMED, "field 2 (Xpos) is \"0.0\""},
      {"1\t0.00\t0.00\t0.0\t0.0\t0\t0\t1000.5\t1\n", RECORD_MALFORMED, "field 8 (engine speed) is \"1000.5\""},
      {"1\t0.00\t0.00\t0.0\t0.0\t0\t0\t1000\t\n", RECORD_MALFORMED, "field 9 (gear) is \"\""},
      {"1\t0.00\t0.00\t0.0\t0.0\t0\t0\t1000\t1", RECORD_MALFORMED, "does not end in a line feed"},
      {"1\t0.00\n0.00\t0.0\t0.0\t0\t0\t1000\t1\n", RECORD_MALFORMED, "holds a line feed before its end"},
      {"", RECORD_MALFORMED, "does not end in a line feed"},
      // nan and inf as printf writes them are the simulator's values, not damage.
      {"1\t0.00\t0.00\tnan\t0.0\t0\t0\t1000\t1\n", RECORD_NOT_FINITE, ""},
      {"1\t-nan\t-nan\t-nan\t0.0\t0\t0\t1000\t1\n", RECORD_NOT_FINITE, ""},
      {"1\t0.00\t0.00\tinf\t-inf\t0\t0\t1000\t1\n", RECORD_NOT_FINITE, ""},
      {"1\tnan(0x7ff8)\t0.00\t0.0\t0.0\t0\t0\t1000\t1\n", RECORD_NOT_FINITE, ""},
      {"1\t0.00\t0.00\tnanx\t0.0\t0\t0\t1000\t1\n", RECORD_MALFORMED, "field 4 (speed) is \"nanx\""},
      {"1\t0.00\t0.00\tNaN\t0.0\t0\t0\t1000\t1\n", RECORD_MALFORMED, "field 4 (speed) is \"NaN\""},
      {"1\t0.00\t0.00\tinfinity\t0.0\t0\t0\t1000\t1\n", RECORD_MALFORMED, "field 4 (speed) is \"infinity\""},
      {"1\t0.00\t0.00\t--inf\t0.0\t0\t0\t1000\t1\n", RECORD_MALFORMED, "field 4 (speed) is \"--inf\""},
      {"1\tnan(a b)\t0.00\t0.0\t0.0\t0\t0\t1000\t1\n", RECORD_MALFORMED, "field 2 (Xpos) is \"nan(a b)\""},
      {"nan\t0.00\t0.00\t0.0\t0.0\t0\t0\t1000\t1\n", RECORD_NOT_FINITE, ""},
      // A message shows a short, printable prefix of a bad field.
      {long_record, RECORD_MALFORMED, "field 2 (Xpos) is \"77777777777777777777777777777777...\" (100 bytes)"},
      {"1\t\x1b[2J\\\"\t0.00\t0.0\t0.0\t0\t0\t1000\t1\n", RECORD_MALFORMED, "field 2 (Xpos) is \"\\x1b[2J\\x5c\\x22\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    // reason starts empty on each pass, so any text check_record leaves in it is compared with the
    // expected message.
    std::string reason;
    EXPECT_EQ(check_record(c.record.data(), c.record.size(), &reason), c.check);
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(DriverecRecord, RecordsSplitAtZeroBytesWhateverThePieces) {
  // Zero bytes at offsets 2, 6 and 7 end records starting at 0 ("a\n"), 3 ("bc\n") and 7 (empty,
  // between the two adjacent zeros); "d" at offset 8 has no zero after it.
  std::string stream = std::string("a\n") + '\0' + "bc\n" + '\0' + '\0' + "d";
  // With piece 1, every byte arrives in its own call, so each record must be joined from the
  // splitter's partial; with piece 100, the whole stream comes in one call.
  for (size_t piece : {1u, 2u, 3u, 100u}) {
    SCOPED_TRACE(piece);
    RecordSplitter s;
    std::vector<std::pair<std::string, uint64_t>> got;
    // The last piece is cut to what remains, e.g. 9 bytes in pieces of 2 arrive as 2, 2, 2, 2, 1.
    for (size_t i = 0; i < stream.size(); i += piece)
      split_records(&s, stream.data() + i, std::min(piece, stream.size() - i),
                    [&](const char* r, size_t n, uint64_t at, uint64_t size) {
                      // Below the cap, the size passed equals the number of bytes held.
                      EXPECT_EQ(size, n);
                      got.emplace_back(std::string(r, n), at);
                    });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(std::string("a\n"), uint64_t(0)));
    EXPECT_EQ(got[1], std::make_pair(std::string("bc\n"), uint64_t(3)));
    EXPECT_EQ(got[2], std::make_pair(std::string(""), uint64_t(7)));
    // The unended "d" is kept across calls, and record_start marks its offset for when a zero byte
    // ends it.
    EXPECT_EQ(s.partial, "d");
    EXPECT_EQ(s.record_start, 8u);
  }
}

TEST(DriverecRecord, ARecordPastTheCapIsHeldOnlyUpToItAndKeepsItsSize) {
  // One record of 1 MiB + 1 between two short ones, arriving in pieces.
  const size_t huge = (size_t(1) << 20) + 1;
  // Offsets: "a\n" at 0, zero at 2, the x record from 3, its zero at 3 + huge, "b\n" at 3 + huge +
  // 1, zero at 3 + huge + 3, the y record from 3 + huge + 4.
  std::string stream = std::string("a\n") + '\0' + std::string(huge, 'x') + '\0' + "b\n" + '\0' + std::string(huge, 'y');
  RecordSplitter s;
  struct Got {
    std::string held;
    uint64_t at, size;
  };
  std::vector<Got> got;
  size_t most_held = 0;
  for (size_t i = 0; i < stream.size(); i += 4096) {
    split_records(&s, stream.data() + i, std::min<size_t>(4096, stream.size() - i),
                  [&](const char* r, size_t n, uint64_t at, uint64_t size) { got.push_back({std::string(r, n), at, size}); });
    // Sampled after every 4096-byte call, this shows the buffer never grew past the cap while
    // either long record was arriving.
    most_held = std::max(most_held, s.partial.size());
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].held, "a\n");
  EXPECT_EQ(got[1].held, std::string(RECORD_MAX_BYTES, 'x'));
  EXPECT_EQ(got[1].at, 3u);
  // The held bytes are cut at the cap, but the size reports all huge bytes, so later offsets stay
  // true.
  EXPECT_EQ(got[1].size, huge);
  EXPECT_EQ(got[2].held, "b\n");
  EXPECT_EQ(got[2].at, 3u + huge + 1);
  EXPECT_EQ(got[2].size, 2u);
  EXPECT_LE(most_held, RECORD_MAX_BYTES);
  // The y record has no ending zero; partial holds at most the cap while partial_size counts all
  // its bytes.
  EXPECT_EQ(s.partial_size, huge) << "the unended record counts all its bytes";
  EXPECT_EQ(s.record_start, 3u + huge + 1 + 3);
}

TEST(DriverecArgs, OptionsPortAndFile) {
  const struct {
    std::vector<const char*> args;
    bool ok;
    const char* bind;
    uint32_t idle_ms;
    int port;
    const char* file;
    const char* error;
  } cases[] = {
      {{"7000"}, true, "0.0.0.0", 10000, 7000, "", ""},
      {{"7000", "drive1.txt"}, true, "0.0.0.0", 10000, 7000, "drive1.txt", ""},
      {{"--bind", "192.168.1.5", "7000", "d.txt"}, true, "192.168.1.5", 10000, 7000, "d.txt", ""},
      {{"--idle-ms", "250", "--bind", "127.0.0.1", "1"}, true, "127.0.0.1", 250, 1, "", ""},
      {{}, false, "", 0, 0, "", "PORT and at most one FILE are expected"},
      {{"7000", "a", "b"}, false, "", 0, 0, "", "PORT and at most one FILE are expected"},
      {{"0"}, false, "", 0, 0, "", "\"0\" is no port (1 ... 65535)"},
      {{"65536"}, false, "", 0, 0, "", "\"65536\" is no port (1 ... 65535)"},
      {{"99999999999999999999"}, false, "", 0, 0, "", "\"99999999999999999999\" is no port (1 ... 65535)"},
      {{"--bind"}, false, "", 0, 0, "", "\"--bind\" needs a value"},
      {{"--idle-ms", "0", "7000"}, false, "", 0, 0, "", "\"0\" is no time for --idle-ms (1 ... 3600000 ms)"},
      {{"--idle-ms", "1s", "7000"}, false, "", 0, 0, "", "\"1s\" is no time for --idle-ms (1 ... 3600000 ms)"},
      {{"--port", "7000", "7000"}, false, "", 0, 0, "", "\"--port\" is no option"},
  };
  for (const auto& c : cases) {
    // The program name goes first, as in a real argv, so that the cases list only the arguments
    // after it.
    std::vector<const char*> argv = {"driverec"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    RecorderOptions options;
    std::string error;
    // ASSERT ends the test at the first case whose success differs, before its options are read.
    ASSERT_EQ(parse_recorder_args(int(argv.size()), argv.data(), &options, &error), c.ok);
    EXPECT_EQ(error, c.error);
    // Options are only compared after a successful parse, because a failing case lists no expected
    // values for them.
    if (!c.ok) continue;
    EXPECT_EQ(options.bind, c.bind);
    EXPECT_EQ(options.idle_ms, c.idle_ms);
    EXPECT_EQ(options.port, c.port);
    EXPECT_EQ(options.file, c.file);
  }
}

}  // namespace
