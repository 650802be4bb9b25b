// The input script's format: what loads, and bad lines reported with their
// line numbers.
#include "platform/plat_script.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Returns "" when the text loads, else the error text. It always unloads, so no case sees the
// previous one's script.
std::string load_error(const char* text) {
  char error[256] = "";
  bool ok = plat_script_load_text(text, "s.txt", error, sizeof error);
  plat_script_unload();
  return ok ? "" : error;
}

// One line per event kind, mixed with comments, blank lines, CRLF ends, leading blanks, tabs, hex
// and decimal codes, and a last line that has no line end.
TEST(InputScript, EveryEventKindLoads) {
  const char* text =
      "# a comment line\r\n"
      "\r\n"
      "frame 0 keydown 0x2A   # trailing comment\r\n"
      "frame 10 keyup 42\n"
      "  frame 10\tvkey 0x60\n"
      "frame 11 char m\n"
      "frame 11 char 0x20\n"
      "frame 11 char 1\n"
      "ms 500 axis y 0\n"
      "ms 500 axis slider 65535\n"
      "ms 510 axis rz 32768\n"
      "frame 12 mouse -5 +7\n"
      "frame 12 button 4 down\n"
      "frame 13 button 4 up\n"
      "frame 13 close\n"
      "ms 600 keydown 0x01";  // no final line end
  EXPECT_EQ(load_error(text), "");
}

TEST(InputScript, BadLinesAreReportedWithTheirLineNumber) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"frame 1 kedown 1\n", "s.txt:1: unknown event \"kedown\""},
      {"# ok\nframe 1 keydown 0\n", "s.txt:2: expected a key code 1 ... 255"},
      {"frame 1 keydown 256\n", "s.txt:1: expected a key code"},
      {"frame 1 keydown 0x1G\n", "s.txt:1: expected a key code"},
      {"frame -1 keydown 1\n", "s.txt:1: expected a time"},
      {"frame 4294967296 keydown 1\n", "s.txt:1: expected a time"},
      {"tick 1 keydown 1\n", "s.txt:1: expected \"frame\" or \"ms\""},
      {"frame 1\n", "s.txt:1: missing event"},
      {"frame 1 keydown 1 2\n", "s.txt:1: unexpected \"2\""},
      {"frame 1 char ab\n", "s.txt:1: expected one character"},
      {"frame 1 char #\n", "s.txt:1: expected a character"},
      {"frame 1 axis w 0\n", "s.txt:1: expected an axis"},
      {"frame 1 axis x 65536\n", "s.txt:1: expected a raw axis value"},
      {"frame 1 mouse 1\n", "s.txt:1: expected mouse motion"},
      {"frame 1 mouse 0x10 1\n", "s.txt:1: expected mouse motion"},
      {"frame 1 button 5 down\n", "s.txt:1: expected a mouse button"},
      {"frame 1 button 1 pressed\n", "s.txt:1: expected \"down\" or \"up\""},
      {"frame 5 close\nframe 4 close\n", "s.txt:2: time 4 lies before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error = load_error(c.text);
    // rfind from position 0 matches only at the start of the error.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
  }
}

TEST(InputScript, AFailedLoadKeepsNothingAndAMissingFileIsAnError) {
  char error[256] = "";
  // The missing path appears in the error followed by "cannot open". A bad line in a real file is
  // reported with the full path as its name.
  EXPECT_FALSE(plat_script_load("/nonexistent/dir/s.txt", error, sizeof error));
  EXPECT_EQ(std::string(error).rfind("/nonexistent/dir/s.txt: cannot open", 0), 0u) << error;
  TempDir dir;
  std::string path = dir.write("s.txt", "frame 1 keydown 1\nframe 2 bogus\n");
  EXPECT_FALSE(plat_script_load(path.c_str(), error, sizeof error));
  EXPECT_EQ(std::string(error), path + ":2: unknown event \"bogus\"");
}

TEST(InputScript, ErrorTextIsCutToTheBuffer) {
  char error[8];
  // With room for seven characters the report keeps only "s.txt:1", and the call still fails.
  EXPECT_FALSE(plat_script_load_text("frame 1 nonsense-event-name\n", "s.txt", error, sizeof error));
  EXPECT_STREQ(error, "s.txt:1");
}

}  // namespace
