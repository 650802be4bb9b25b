// The --audio-out capture at the WAV format's size limit (injected small): the
// file is finished there with one line and stays a valid WAV file.
#include "sound/sound_support.h"

#include <cstring>

namespace {

uint32_t le32_at(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

TEST(AudioCapture, StopsAtTheSizeLimitWithOneLineAndAValidFile) {
  struct Case {
    const char* name;
    uint64_t limit;     // injected limit of sample bytes
    uint32_t expected;  // sample bytes in the file after 500 ms of playing
    bool line;
  } cases[] = {
      {"limit after 100 ms", 19200, 19200, true},
      {"limit inside a frame", 19202, 19200, true},
      {"limit at the ring's end", 16384, 16384, true},
      {"limit never reached", 200000, 96000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string wav = dir.file("out.wav");
    SoundDebugCapture debug;
    plat_set_backend(PLAT_BACKEND_HEADLESS);
    plat_clock_set_virtual(true);
    plat_audio_set_capture_file(wav.c_str());
    plat_audio_set_capture_limit(c.limit);
    ASSERT_TRUE(plat_audio_open(nullptr, 0));
    plat_audio_play();
    uint32_t cursor = 0;
    for (int ms = 0; ms < 500; ms += 10) {
      plat_clock_advance(10);
      ASSERT_TRUE(plat_audio_play_cursor(&cursor));
    }
    plat_audio_close();
    plat_audio_set_capture_limit(0);
    plat_audio_set_capture_file(nullptr);

    const std::string bytes = read_file_bytes(wav);
    ASSERT_EQ(bytes.size(), 44u + c.expected);
    EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(le32_at(bytes, 4), 36u + c.expected) << "RIFF length";
    EXPECT_EQ(bytes.compare(36, 4, "data"), 0);
    EXPECT_EQ(le32_at(bytes, 40), c.expected) << "data length";
    const std::string text = debug.text();
    const std::string line = "Sound capture: \"" + wav + "\" reached the WAV size limit after " +
                             std::to_string(c.expected) + " bytes (0 s); the rest is not written\n";
    if (c.line) {
      EXPECT_EQ(text, line);
    } else {
      EXPECT_EQ(text, "");
    }
  }
}

}  // namespace
