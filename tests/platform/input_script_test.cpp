// The input script's format: what loads, and bad lines reported with their
// line numbers.
#include "platform/input_script.h"
#include "platform/plat_script.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Loads the text under the name "s.txt" and unloads in either case, so no script is left loaded
// for the next case. It returns an empty string on success, otherwise the error text, which begins
// "s.txt:LINE:".
std::string load_error(const char* text) {
  char error[256] = "";
  bool ok = plat_script_load_text(text, "s.txt", error, sizeof error);
  plat_script_unload();
  return ok ? "" : error;
}

// Covers the syntax around the events as well as each event kind: comment lines, blank lines, CRLF
// line ends, trailing "#" comments, leading blanks, tabs between fields, hex and decimal numbers,
// signed mouse motion, both time units in one script, and a last line without a line end.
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
      "frame 14 unplug\n"
      "frame 15 plug\n"
      "ms 600 keydown 0x01";  // no final line end
  EXPECT_EQ(load_error(text), "");
}

TEST(InputScript, BadLinesAreReportedWithTheirLineNumber) {
  // The cases mark the accepted ranges. Key codes run 1 ... 255, so 0 and 256 fail. A time must
  // fit 32 bits unsigned, so 4294967296 (2^32) fails. Axis values run 0 ... 65535, and mouse
  // buttons stop below 5. Mouse motion takes no hex. Times may not go back, as 4 after 5 shows.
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
      {"frame 1 unplug now\n", "s.txt:1: unexpected \"now\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error = load_error(c.text);
    // rfind(expected, 0) can only match at position 0, so this is a starts-with test. The loader
    // may add detail after the expected text, such as the range of a key code.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
  }
}

// A missing file fails with its path and "cannot open". A bad line in a file is reported in the
// same form as from text, with the file's path in place of the name.
TEST(InputScript, AFailedLoadKeepsNothingAndAMissingFileIsAnError) {
  char error[256] = "";
  EXPECT_FALSE(plat_script_load("/nonexistent/dir/s.txt", error, sizeof error));
  EXPECT_EQ(std::string(error).rfind("/nonexistent/dir/s.txt: cannot open", 0), 0u) << error;
  TempDir dir;
  std::string path = dir.write("s.txt", "frame 1 keydown 1\nframe 2 bogus\n");
  EXPECT_FALSE(plat_script_load(path.c_str(), error, sizeof error));
  EXPECT_EQ(std::string(error), path + ":2: unknown event \"bogus\"");
}

TEST(InputScript, ErrorTextIsCutToTheBuffer) {
  char error[8];
  // An 8-byte buffer holds seven characters and the terminator, so the longer message is cut to
  // "s.txt:1". The load still reports failure.
  EXPECT_FALSE(plat_script_load_text("frame 1 nonsense-event-name\n", "s.txt", error, sizeof error));
  EXPECT_STREQ(error, "s.txt:1");
}

// A script is a few MiB even for a long recorded drive: anything over 64 MiB
// is refused with the file's name, a regular file before it is read, a device
// such as /dev/zero after 64 MiB.
TEST(InputScript, ScriptsOver64MiBAreRefusedWithTheFileName) {
  TempDir dir;
  const std::string limit_file = dir.file("limit.txt"), over_file = dir.file("over.txt");
  const struct {
    std::string path;
    // Only the two files in the temporary folder are written. /dev/zero is read as it is.
    long long bytes;  // -1: not made here
    bool refused_for_size;
  } cases[] = {
      {limit_file, 64ll << 20, false},      // exactly 64 MiB: read, and refused for its first line
      {over_file, (64ll << 20) + 1, true},  // one byte more
      {"/dev/zero", -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.bytes >= 0) {
      // A bad first line, then zero bytes (sparse), so a file that is read
      // stops at line 1.
      FILE* f = fopen(c.path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      fputs("frame 1 bogus\n", f);
      fflush(f);
      ASSERT_EQ(ftruncate(fileno(f), off_t(c.bytes)), 0);
      fclose(f);
    }
    char error[512] = "";
    EXPECT_FALSE(plat_script_load(c.path.c_str(), error, sizeof error));
    std::string e = error;
    // The exact size message comes only for the refused cases. Every case's error still starts
    // with the path, checked next.
    EXPECT_EQ(e == c.path + ": larger than 64 MiB, not an input script", c.refused_for_size) << e;
    EXPECT_EQ(e.rfind(c.path + ":", 0), 0u) << e;
    if (c.path == limit_file) {
      // The 64 MiB file gets past the size check and fails on its content, so the limit is
      // inclusive.
      EXPECT_EQ(e, c.path + ":1: unknown event \"bogus\"");
    }
  }
}

// A keydown of code 1, written as 0x01 or 1 and timed by frame or ms, counts as pressing escape. A
// keyup of it, a vkey event, or an empty script does not.
TEST(InputScript, KnowsWhetherItPressesEscape) {
  const struct {
    const char* text;
    bool escape;
  } cases[] = {
      {"frame 400 keydown 0x01\n", true},
      {"ms 10 keydown 1\n", true},
      {"frame 1 keydown 0xC8\nframe 9 keyup 0x01\n", false},  // releasing is not pressing
      {"frame 1 vkey 0x1B\n", false},                          // the message alone does not end the drive
      {"# nothing\n", false},
  };
  for (const auto& c : cases) {
    char error[256] = "";
    ASSERT_TRUE(plat_script_load_text(c.text, "s.txt", error, sizeof error)) << error;
    EXPECT_EQ(plat_script_presses_escape(), c.escape) << c.text;
    plat_script_unload();
    // Unloading clears the answer, so the next case starts with nothing pressed.
    EXPECT_FALSE(plat_script_presses_escape());
  }
}

}  // namespace

namespace {

TEST(InputScript, RecordedFrameTimesClockAndControllerLoad) {
  char error[256] = "";
  ASSERT_TRUE(plat_script_load_text("frame 0 utc 1797202867331\nframe 0 controller\nframe 1 frametime 16\n"
                                    "frame 1 keydown 0xC8\nframe 2 frametime 0\nframe 4 frametime 60000\n",
                                    "s.txt", error, sizeof error))
      << error;
  EXPECT_TRUE(plat_script_has_frame_times());
  EXPECT_TRUE(script_moves_controller());
  int64_t utc = 0;
  ASSERT_TRUE(plat_script_utc(&utc));
  EXPECT_EQ(utc, 1797202867331);
  const struct {
    uint32_t frame;
    bool has;
    uint32_t ms;
  } frames[] = {{0, false, 0}, {1, true, 16}, {2, true, 0}, {3, false, 0}, {4, true, 60000}, {5, false, 0}};
  for (const auto& f : frames) {
    // The seed shows nothing is required of ms when the result is false, because ms is checked
    // only when true.
    uint32_t ms = 12345;
    EXPECT_EQ(plat_script_frame_ms(f.frame, &ms), f.has) << f.frame;
    if (f.has) {
      EXPECT_EQ(ms, f.ms) << f.frame;
    }
  }
  plat_script_unload();
  // Unloading drops the frame times and the utc value together with the events.
  EXPECT_FALSE(plat_script_has_frame_times());
  EXPECT_FALSE(plat_script_utc(&utc));

  // "frametime" needs frame timing, a frame of 1 or more, and 0 ... 60000 ms with a value present.
  // "utc" rejects a negative value and the 17-digit one. "controller" takes no argument.
  const struct {
    const char* text;
    const char* expected;
  } bad[] = {
      {"ms 5 frametime 10\n", "s.txt:1: \"frametime\" needs a frame number"},
      {"frame 0 frametime 10\n", "s.txt:1: expected \"frame N frametime MS\""},
      {"frame 1 frametime 60001\n", "s.txt:1: expected \"frame N frametime MS\""},
      {"frame 1 frametime\n", "s.txt:1: expected \"frame N frametime MS\""},
      {"frame 0 utc 12345678901234567\n", "s.txt:1: expected \"frame 0 utc MS\""},
      {"frame 0 utc -5\n", "s.txt:1: expected \"frame 0 utc MS\""},
      {"frame 0 controller 1\n", "s.txt:1: unexpected \"1\""},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    std::string e = load_error(c.text);
    EXPECT_EQ(e.rfind(c.expected, 0), 0u) << e;
  }
}

}  // namespace
