// driverec: the record checks, splitting at zero bytes across any pieces,
// and the program against a loopback stream with a malformed record.
#include "platform/plat_net.h"
#include "support/temp_dir.h"
#include "tools/driverec/record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

TEST(DriverecRecord, NineFieldsInTheirFormats) {
  const struct {
    const char* record;
    bool ok;
    const char* reason;
  } cases[] = {
      {"1797202726294\t0.00\t3778.02\t0.0\t0.0\t4\t0\t1000\t1\n", true, ""},
      {"-5\t-1.23\t-0.01\t-0.1\t-57.3\t0\t-3\t-1\t-1\n", true, ""},
      {"1\t0.00\t0.00\t0.0\t0.0\t0\t0\t1000\n", false, "has 8 fields, not nine"},
      {"1\t0.00\t0.00\t0.0\t0.0\t0\t0\t1000\t1\t5\n", false, "has more than nine fields"},
      {"1\t0.0\t0.00\t0.0\t0.0\t0\t0\t1000\t1\n", false, "field 2 (Xpos) is \"0.0\""},
      {"1\t0.00\t0.00\tnan\t0.0\t0\t0\t1000\t1\n", false, "field 4 (speed) is \"nan\""},
      {"1\t0.00\t0.00\t0.0\t0.0\t0\t0\t1000.5\t1\n", false, "field 8 (engine speed) is \"1000.5\""},
      {"1\t0.00\t0.00\t0.0\t0.0\t0\t0\t1000\t\n", false, "field 9 (gear) is \"\""},
      {"1\t0.00\t0.00\t0.0\t0.0\t0\t0\t1000\t1", false, "does not end in a line feed"},
      {"1\t0.00\n0.00\t0.0\t0.0\t0\t0\t1000\t1\n", false, "holds a line feed before its end"},
      {"", false, "does not end in a line feed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    std::string reason;
    EXPECT_EQ(check_record(c.record, strlen(c.record), &reason), c.ok);
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(DriverecRecord, RecordsSplitAtZeroBytesWhateverThePieces) {
  std::string stream = std::string("a\n") + '\0' + "bc\n" + '\0' + '\0' + "d";
  for (size_t piece : {1u, 2u, 3u, 100u}) {
    SCOPED_TRACE(piece);
    RecordSplitter s;
    std::vector<std::pair<std::string, uint64_t>> got;
    for (size_t i = 0; i < stream.size(); i += piece)
      split_records(&s, stream.data() + i, std::min(piece, stream.size() - i),
                    [&](const char* r, size_t n, uint64_t at) { got.emplace_back(std::string(r, n), at); });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(std::string("a\n"), uint64_t(0)));
    EXPECT_EQ(got[1], std::make_pair(std::string("bc\n"), uint64_t(3)));
    EXPECT_EQ(got[2], std::make_pair(std::string(""), uint64_t(7)));
    EXPECT_EQ(s.partial, "d");
    EXPECT_EQ(s.record_start, 8u);
  }
}

int free_port() {
  int port = 0;
  PlatSocket s = plat_net_listen("127.0.0.1", 0, &port);
  plat_net_close(s);
  return port;
}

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
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(read_file_bytes(out), good + good);
  std::string errors = read_file_bytes(err);
  size_t bad_offset = good.size() + 1;
  EXPECT_NE(errors.find("malformed record at byte " + std::to_string(bad_offset) + ": has 4 fields, not nine"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("3 records, 1 malformed"), std::string::npos) << errors;
}

}  // namespace
