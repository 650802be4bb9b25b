// The drive's sound end to end: the built program in a copy of the sample
// world, headless with --audio-out (and the sdl backend on SDL's disk and
// missing audio drivers), read back as a listener would: the WAV's format,
// level, clipping, and the lane-departure tone.
#include "support/temp_dir.h"
#include "support/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The sample world, made once per test program by the built worldgen.
const TempDir& world() {
  static TempDir dir;
  static bool made = [] {
    std::string cmd = std::string(DT_BIN_DIR) + "/tools/worldgen '" + dir.file("world") + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }();
  EXPECT_TRUE(made);
  return dir;
}

struct Drive {
  TempDir dir;
  std::string root;
  explicit Drive(const std::string& config_edit_from = "", const std::string& config_edit_to = "") {
    root = dir.file("world");
    fs::copy(world().file("world"), root, fs::copy_options::recursive);
    if (!config_edit_from.empty()) {
      std::string ini = read_file_bytes(root + "/Config.ini");
      size_t at = ini.find(config_edit_from);
      EXPECT_NE(at, std::string::npos);
      ini.replace(at, config_edit_from.size(), config_edit_to);
      dir.write("world/Config.ini", ini);
    }
  }
  // Runs the program for frames frames of 10 ms, then Escape.
  int run(const std::string& env, const std::string& options, int frames, std::string* output) {
    return run_script("frame " + std::to_string(frames) + " keydown 0x01\n", env, options, output);
  }
  // Runs the program on a script of its own, with 10 ms frames.
  int run_script(const std::string& script, const std::string& env, const std::string& options, std::string* output) {
    dir.write("world/s.txt", script);
    std::string out = dir.file("output.txt");
    std::string cmd = "cd '" + root + "' && LSAN_OPTIONS=suppressions=" DT_SOURCE_DIR
                      "/tests/support/lsan_third_party.supp:print_suppressions=0 " + env + " " DT_BIN_DIR
                      "/drivetest --fixed-frame-ms 10 --script s.txt " + options + " >'" + out + "' 2>&1";
    int raw = std::system(cmd.c_str());
    *output = read_file_bytes(out);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
};

uint32_t le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

// Interleaved stereo samples of raw 16-bit little-endian bytes.
std::vector<int16_t> samples_of(const std::string& bytes, size_t from) {
  std::vector<int16_t> s;
  for (size_t i = from; i + 1 < bytes.size(); i += 2) s.push_back(int16_t(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8)));
  return s;
}

// Share of the left channel's energy in frames [from, to) that lies within a
// few hertz of hz (Goertzel), 0 ... 1.
double tone_share(const std::vector<int16_t>& st, size_t from, size_t to, double hz) {
  double w = 2 * M_PI * hz / 48000, c = 2 * std::cos(w), s1 = 0, s2 = 0, energy = 0;
  for (size_t f = from; f < to; f++) {
    double x = st[2 * f];
    energy += x * x;
    double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return energy > 0 ? 2 * power / (double(to - from) * energy) : 0;
}

struct Level {
  int peak = 0;
  double rms = 0;
};
Level level(const std::vector<int16_t>& st, size_t from_frame) {
  Level l;
  double sum = 0;
  size_t n = 0;
  for (size_t i = 2 * from_frame; i < st.size(); i++, n++) {
    l.peak = std::max(l.peak, std::abs(int(st[i])));
    sum += double(st[i]) * st[i];
  }
  l.rms = n ? std::sqrt(sum / double(n)) : 0;
  return l;
}

TEST(SoundDrive, HeadlessAudioOutHoldsTheEngineAtRestWithoutClipping) {
  Drive d;
  std::string out;
  ASSERT_EQ(d.run("", "--headless --audio-out sound.wav", 200, &out), 0) << out;
  std::string wav = read_file_bytes(d.root + "/sound.wav");
  ASSERT_GE(wav.size(), 44u) << out;
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(wav, 24), 48000u);
  EXPECT_EQ(uint8_t(wav[22]), 2);
  EXPECT_EQ(uint8_t(wav[34]), 16);
  EXPECT_EQ(wav.substr(36, 4), "data");
  // The virtual clock plays 480 frames per 10 ms frame, 200 frames.
  EXPECT_EQ(le32(wav, 40), 200u * 480 * 4);
  EXPECT_EQ(wav.size(), 44 + size_t(le32(wav, 40)));
  std::vector<int16_t> st = samples_of(wav, 44);
  // The first buffer length is what was mixed before the first frame: silence.
  for (size_t i = 0; i < 2 * 4096; i++) ASSERT_EQ(st[i], 0) << i;
  Level l = level(st, 8192);
  EXPECT_GT(l.rms, 100) << "the idling engine is heard";
  EXPECT_LT(l.peak, 32767) << "no clipping at rest";
  EXPECT_LT(tone_share(st, 8192, st.size() / 2, 880), 0.01) << "no warning on the centre line";
  EXPECT_EQ(out.find("Sound \""), std::string::npos) << "the world's sound files load cleanly\n" << out;
}

TEST(SoundDrive, WarningToneBeyondMaxValueX) {
  // A negative corridor puts the car on the centre line outside it.
  Drive d("MaxValueX=6.0", "MaxValueX=-1.0");
  std::string out;
  ASSERT_EQ(d.run("", "--headless --audio-out sound.wav", 150, &out), 0) << out;
  std::vector<int16_t> st = samples_of(read_file_bytes(d.root + "/sound.wav"), 44);
  // The warning beeps 0.25 s of 880 Hz every 0.5 s; after its first buffer
  // length it is in the mix.
  double share = tone_share(st, 8192, st.size() / 2, 880);
  EXPECT_GT(share, 0.2) << share;
  EXPECT_LT(level(st, 0).peak, 32767);
}

// Broken sound files: each is refused with its line and its sound stays
// silent; the drive goes on. A set without high.wav falls back to motor.wav.
TEST(SoundDrive, BadSoundFilesLeaveOnlyThoseSoundsSilent) {
  Drive d("MaxValueX=6.0", "MaxValueX=-1.0");
  std::string warning = read_file_bytes(d.root + "/stdstuff/warning.wav");
  d.dir.write("world/stdstuff/warning.wav", warning.substr(0, 30));
  d.dir.write("world/stdstuff/skid_small.wav", "");
  std::string crash = read_file_bytes(d.root + "/stdstuff/bum3_a.wav");
  crash[40] = char(0xFF), crash[41] = char(0xFF), crash[42] = char(0xFF);  // data length past the end
  d.dir.write("world/stdstuff/bum3_a.wav", crash);
  fs::remove(d.root + "/Autos/kzl/SndMix/high.wav");
  std::string out;
  ASSERT_EQ(d.run("", "--headless --audio-out sound.wav", 120, &out), 0) << out;
  for (const char* line : {"Sound \"stdstuff\\warning.wav\": shorter than a wave header\n",
                           "Loading \"stdstuff\\warning.wav\" failed !\n",
                           "Sound \"stdstuff\\skid_small.wav\": shorter than a wave header\n",
                           "Sound \"stdstuff\\bum3_a.wav\": data chunk longer than the file\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  std::vector<int16_t> st = samples_of(read_file_bytes(d.root + "/sound.wav"), 44);
  EXPECT_GT(level(st, 8192).rms, 100) << "the engine still plays, from motor.wav";
  EXPECT_LT(tone_share(st, 8192, st.size() / 2, 880), 0.01) << "no warning tone without its file";
}

// The sdl backend without a display.
const std::string SdlEnvironment =
    "SDL_VIDEODRIVER=offscreen MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 ";

TEST(SoundDrive, SdlDiskDriverWritesTheSameKindOfSound) {
  Drive d;
  std::string out;
  int status = d.run(SdlEnvironment + "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=disk.raw",
                     "--windowed --audio-out sound.wav", 100, &out);
  if (out.find("Direct3D ready") == std::string::npos) GTEST_SKIP() << "no OpenGL here\n" << out;
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("no audio device"), std::string::npos) << out;
  std::string raw = read_file_bytes(d.root + "/disk.raw");
  std::string wav = read_file_bytes(d.root + "/sound.wav");
  ASSERT_GT(raw.size(), 4096u * 4 * 2) << out;
  // The capture holds exactly what the device played from the buffer: the
  // device also played silence before the buffer started, and may drop its
  // last callback of 512 frames when it closes.
  ASSERT_GE(wav.size(), 44u + 4 * 512 * 4);
  std::string data = wav.substr(44);
  EXPECT_NE(raw.find(data.substr(0, data.size() - 2 * 512 * 4)), std::string::npos);
  EXPECT_LE(data.size(), raw.size() + 2 * 512 * 4);
  Level l = level(samples_of(raw, 0), 8192);
  EXPECT_GT(l.rms, 100);
  EXPECT_LT(l.peak, 32767);
}

TEST(SoundDrive, NoAudioDeviceRunsSilentWithOneLine) {
  Drive d;
  std::string out;
  int status = d.run(SdlEnvironment + "SDL_AUDIODRIVER=no_such_driver",
                     "--windowed --audio-out sound.wav", 30, &out);
  if (out.find("Direct3D ready") == std::string::npos) GTEST_SKIP() << "no OpenGL here\n" << out;
  ASSERT_EQ(status, 0) << out;
  size_t first = out.find("Sound output: no audio device (");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("Sound output", first + 1), std::string::npos) << "one line";
  EXPECT_LT(out.find("DirectSound...\n"), first);
  EXPECT_NE(out.find("Exiting...\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(d.root + "/sound.wav")) << "nothing was played";
}

// Idle for a second, then full throttle: the engine's firing frequency
// (engine speed / 30) rises from idle as the car pulls away.
TEST(SoundDrive, EngineToneRisesWithEngineSpeed) {
  Drive d;
  std::string out;
  // Into first gear (Left Shift released), then the accelerator held down.
  const char* script = "frame 2 keydown 0x2A\nframe 4 keyup 0x2A\nframe 100 keydown 0xC8\nframe 400 keydown 0x01\n";
  ASSERT_EQ(d.run_script(script, "", "--headless --audio-out sound.wav", &out), 0) << out;
  std::vector<int16_t> st = samples_of(read_file_bytes(d.root + "/sound.wav"), 44);
  // What the mixer wrote in frame k is heard a buffer length later.
  auto at_ms = [](int ms) { return size_t(ms) * 48 + 4096; };
  double idle = fundamental_hz(st, at_ms(500), at_ms(750));
  std::vector<double> heard;
  for (int ms = 1000; ms + 250 <= 3750; ms += 250) heard.push_back(fundamental_hz(st, at_ms(ms), at_ms(ms + 250)));
  EXPECT_GT(idle, 20);
  EXPECT_LT(idle, 45) << "idle between 600 and 1350 rpm";
  EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 1.5 * idle);
  int rises = 0;
  for (size_t i = 1; i < heard.size(); i++) rises += heard[i] > heard[i - 1];
  EXPECT_GE(rises, int(heard.size()) / 2) << "mostly rising while the car accelerates";
  EXPECT_LT(level(st, 0).peak, 32767);
}

}  // namespace
