// Sound files: the chunk walk, the repetition of short loops, the engine
// set's resampling, format conversions and refusals, the slot table.
#include "cars/car_loading.h"
#include "sound/sound_support.h"

#include "cars/car_catalogue.h"
#include "vehicle/car_state.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

using SoundFiles = SoundTest;

// The "LIST" chunk sits between "fmt " and "data", so the loader must step over it by its stated
// length to reach the samples. A one-shot file of 300 frames keeps its 22050 Hz rate, and its data
// holds 301 values: the extra value at index 300 copies frame 0.
TEST_F(SoundFiles, ChunkWalkSkipsChunksBeforeData) {
  std::vector<int16_t> v = noise_samples(300, 1);
  WaveSpec spec;
  spec.extra_chunk = "LIST";
  put32(&spec.extra_chunk, 7);  // odd length: no pad byte is skipped
  spec.extra_chunk += "abcdefg";
  // Each test starts with an empty slot table, because TearDown frees every sample, so the first
  // successful load returns slot 0.
  int32_t slot = load_sound(write("a.wav", wave_bytes(pcm16(v), spec)).c_str(), SOUND_ONE_SHOT);
  ASSERT_EQ(slot, 0);
  const SoundSample& s = SoundSamples[0];
  ASSERT_EQ(s.frames, 300);
  EXPECT_EQ(s.rate, 22050);
  // Only the first 300 values are compared, because data is one value longer than frames.
  EXPECT_EQ(std::vector<int16_t>(s.data.begin(), s.data.begin() + 300), v);
  EXPECT_EQ(s.data[300], v[0]) << "the extra frame repeats the first";
}

TEST_F(SoundFiles, BadFilesAreRefusedWithAWarning) {
  std::string good = pcm16(noise_samples(100, 2));
  std::string no_data = wave_bytes(good);
  // In a canonical header with no extra chunk, the "data" id starts at byte 36. That is 12 bytes
  // of RIFF header, 8 of chunk header and the 16-byte format body. Renaming it leaves the walk
  // with no data chunk to find.
  memcpy(&no_data[36], "dat_", 4);
  WaveSpec longer;
  longer.data_length = 100000;
  WaveSpec floats;
  floats.tag = 3;
  floats.bits = 32;
  WaveSpec bits24;
  bits24.bits = 24;
  WaveSpec huge_chunk;
  huge_chunk.extra_chunk = "JUNK";
  // This length points far past the end of a file of a few hundred bytes. The walk must give up
  // with "no data chunk" instead of reading beyond the buffer.
  put32(&huge_chunk.extra_chunk, 0xFFFFFFF0u);
  struct Case {
    const char* name;
    std::string bytes;
    const char* warning;
  } cases[] = {
      {"zero-length file", "", "shorter than a wave header"},
      {"truncated header", wave_bytes(good).substr(0, 30), "shorter than a wave header"},
      {"no data chunk", no_data, "no data chunk"},
      {"chunk length past the end", wave_bytes(good, huge_chunk), "no data chunk"},
      {"data longer than the file", wave_bytes(good, longer), "data chunk longer than the file"},
      {"empty data chunk", wave_bytes(""), "no samples"},
      {"float samples", wave_bytes(good, floats), "not PCM samples"},
      {"24-bit samples", wave_bytes(good, bits24), "24-bit, 1 channel(s), 22050 Hz cannot be played"},
  };
  // Every case runs for both kinds, so looping files share the refusal path. Each refusal returns
  // -1, leaves SoundSampleCount at 0, and logs both the specific warning and the generic "failed"
  // line.
  for (const Case& c : cases) {
    for (int32_t kind : {SOUND_ONE_SHOT, SOUND_LOOPING}) {
      SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
      SoundDebugCapture debug;
      EXPECT_EQ(load_sound(write("bad.wav", c.bytes).c_str(), kind), -1);
      EXPECT_EQ(SoundSampleCount, 0);
      EXPECT_NE(debug.text().find("Sound \"bad.wav\": " + std::string(c.warning) + "\n"), std::string::npos)
          << debug.text();
      EXPECT_NE(debug.text().find("Loading \"bad.wav\" failed !\n"), std::string::npos);
    }
  }
  // A file that cannot be opened is treated differently from one with bad contents: it returns -1
  // and writes nothing to the debug log.
  SoundDebugCapture debug;
  EXPECT_EQ(load_sound("missing.wav", SOUND_ONE_SHOT), -1);
  EXPECT_EQ(debug.text(), "") << "a missing sound is only left out";
}

TEST_F(SoundFiles, OtherFormatsAreConvertedToSixteenBitMono) {
  SoundDebugCapture debug;
  // 8-bit: unsigned around 128.
  WaveSpec eight;
  eight.bits = 8;
  // 8-bit samples are unsigned, and each becomes (byte - 128) x 256. So 128 gives 0, 255 gives
  // 32512, 0 gives -32768 and 192 gives 16384.
  std::string bytes8 = {char(128), char(255), char(0), char(192)};
  ASSERT_EQ(load_sound(write("e.wav", wave_bytes(bytes8, eight)).c_str(), SOUND_ONE_SHOT), 0);
  EXPECT_EQ(std::vector<int16_t>(SoundSamples[0].data.begin(), SoundSamples[0].data.begin() + 4),
            (std::vector<int16_t>{0, 127 * 256, -128 * 256, 64 * 256}));
  // Stereo: the channels are averaged.
  WaveSpec stereo;
  stereo.channels = 2;
  // The frame pairs (1000, 3000) and (-500, -1500) average to 2000 and -1000, halving the frame
  // count. The sample takes slot 1 because slot 0 still holds the 8-bit file.
  ASSERT_EQ(load_sound(write("s.wav", wave_bytes(pcm16({1000, 3000, -500, -1500}), stereo)).c_str(), SOUND_ONE_SHOT), 1);
  EXPECT_EQ(SoundSamples[1].frames, 2);
  EXPECT_EQ(SoundSamples[1].data[0], 2000);
  EXPECT_EQ(SoundSamples[1].data[1], -1000);
  // 44.1 kHz: resampled to 22,050 frames per second, so it keeps its pitch.
  WaveSpec fast;
  fast.rate = 44100;
  // The ramp rises by 10 per frame at 44100 Hz. Halving it to 500 frames makes frame j take source
  // frame 2j, whose value is 20j. The last frame, 499, is left unchecked.
  std::vector<int16_t> ramp(1000);
  for (int i = 0; i < 1000; i++) ramp[size_t(i)] = int16_t(i * 10);
  ASSERT_EQ(load_sound(write("f.wav", wave_bytes(pcm16(ramp), fast)).c_str(), SOUND_ONE_SHOT), 2);
  ASSERT_EQ(SoundSamples[2].frames, 500);
  for (int j = 0; j < 499; j++) ASSERT_EQ(SoundSamples[2].data[size_t(j)], j * 20) << j;
  // Each converted file logs one line naming its source format, so a single capture holds all
  // three lines.
  std::string t = debug.text();
  EXPECT_NE(t.find("Sound \"e.wav\": 8-bit, 1 channel(s), 22050 Hz, converted to 16-bit mono 22050 Hz\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Sound \"s.wav\": 16-bit, 2 channel(s), 22050 Hz, converted"), std::string::npos) << t;
  EXPECT_NE(t.find("Sound \"f.wav\": 16-bit, 1 channel(s), 44100 Hz, converted"), std::string::npos) << t;
  // A file without a RIFF header is taken as 16-bit mono as it stands; an odd
  // last byte is dropped.
  std::string raw(36, 'x');
  raw += "data";
  put32(&raw, 5);
  raw += pcm16({7, -7});
  raw += 'z';
  ASSERT_EQ(load_sound(write("raw.wav", raw).c_str(), SOUND_ONE_SHOT), 3);
  EXPECT_EQ(SoundSamples[3].frames, 2);
}

// A RIFF WAVE file of the given chunks (each id, length, body and its pad byte
// after an odd length, as audio tools write them).
std::string riff_file(const std::vector<std::pair<std::string, std::string>>& chunks) {
  std::string body = "WAVE";
  for (const auto& [id, bytes] : chunks) {
    body += id;
    put32(&body, uint32_t(bytes.size()));
    body += bytes;
    // The pad byte keeps the next chunk id at an even offset. For example, "abcdefg" is 7 bytes
    // followed by one zero.
    if (bytes.size() & 1) body += '\0';
  }
  std::string s = "RIFF";
  // The RIFF length counts everything after this field: the "WAVE" id and all the chunks.
  put32(&s, uint32_t(body.size()));
  return s + body;
}

// A "fmt " chunk body: the 16 common bytes, then for cb_size >= 0 the size
// field and, for the extensible form, valid bits, channel mask and the
// sub-format GUID whose first two bytes are sub_tag.
std::string fmt_body(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int cb_size = -1,
                     uint16_t sub_tag = 1) {
  std::string s;
  put16(&s, tag);
  put16(&s, channels);
  put32(&s, rate);
  // The byte rate is rate x channels x bits / 8. For example, 22050 Hz 16-bit stereo gives 88200.
  put32(&s, rate * channels * bits / 8);
  put16(&s, channels * bits / 8);
  put16(&s, bits);
  // A cb_size of -1 gives the plain 16-byte body, 0 gives 18 bytes, and 22 gives the 40-byte
  // extensible body.
  if (cb_size < 0) return s;
  put16(&s, uint16_t(cb_size));
  // A cb_size below 22 stops after the size field. An extensible tag with cb_size 0 therefore
  // carries no sub-format, which the refusals below rely on.
  if (cb_size < 22) return s;
  put16(&s, bits);                        // valid bits
  // The mask sets one bit per channel. For example, 2 channels give 0x3, and 6 give 0x3F.
  put32(&s, (1u << channels) - 1u);       // channel mask
  put16(&s, sub_tag);
  static const char tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, char(0x80),
                                0x00, 0x00, char(0xAA), 0x00, 0x38, char(0x9B), 0x71};
  s.append(tail, sizeof tail);
  return s;
}

TEST_F(SoundFiles, ChunksAreWalkedByTheirLengthsAndTheExtensibleFormIsRead) {
  // Four frames of six channels: each frame's channels average to 100 x frame.
  std::vector<int16_t> six;
  // Frame i, channel c holds 100i + 30(c - 2) - 15. The offsets for c = 0 to 5 are -75, -45, -15,
  // 15, 45 and 75, which sum to 0, so the mono average is exactly 100i.
  for (int i = 1; i <= 4; i++)
    for (int c = 0; c < 6; c++) six.push_back(int16_t(100 * i + (c - 2) * 30 - 15));
  const std::string mono = pcm16({11, -22, 33});
  const std::string stereo = pcm16({1000, 3000, -500, -1500});
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int16_t> frames;  // as read, before a loop's repetition
    const char* converted;        // the conversion line, "" for none
  } cases[] = {
      {"18-byte format chunk", riff_file({{"fmt ", fmt_body(1, 1, 22050, 16, 0)}, {"data", mono}}), {11, -22, 33}, ""},
      {"odd chunk with its pad byte",
       riff_file({{"fmt ", fmt_body(1, 1, 22050, 16)}, {"LIST", "abcdefg"}, {"data", mono}}),
       {11, -22, 33},
       ""},
      {"format chunk after another chunk",
       riff_file({{"JUNK", std::string(28, '\0')}, {"fmt ", fmt_body(1, 2, 22050, 16)}, {"data", stereo}}),
       {2000, -1000},
       "16-bit, 2 channel(s), 22050 Hz, converted"},
      {"extensible stereo",
       riff_file({{"fmt ", fmt_body(0xFFFE, 2, 22050, 16, 22)}, {"data", stereo}}),
       {2000, -1000},
       "16-bit, 2 channel(s), 22050 Hz, converted"},
      {"extensible six channels",
       riff_file({{"fmt ", fmt_body(0xFFFE, 6, 22050, 16, 22)}, {"fact", "abcd"}, {"data", pcm16(six)}}),
       {100, 200, 300, 400},
       "16-bit, 6 channel(s), 22050 Hz, converted"},
      {"extensible 8-bit mono",
       riff_file({{"fmt ", fmt_body(0xFFFE, 1, 22050, 8, 22)}, {"data", std::string{char(128), char(192), char(64)}}}),
       {0, 64 * 256, -64 * 256},
       "8-bit, 1 channel(s), 22050 Hz, converted"},
  };
  // Every case here loads successfully and nothing is freed between cases, so each one takes the
  // next slot.
  int32_t slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundDebugCapture debug;
    ASSERT_EQ(load_sound(write("w.wav", c.bytes).c_str(), SOUND_ONE_SHOT), slot) << debug.text();
    const SoundSample& s = SoundSamples[slot++];
    ASSERT_EQ(size_t(s.frames), c.frames.size());
    EXPECT_EQ(std::vector<int16_t>(s.data.begin(), s.data.begin() + s.frames), c.frames);
    // Files already in 16-bit mono at 22050 Hz need no conversion and must leave the log empty.
    if (c.converted[0])
      EXPECT_NE(debug.text().find(std::string("Sound \"w.wav\": ") + c.converted), std::string::npos) << debug.text();
    else
      EXPECT_EQ(debug.text(), "");
  }

  // The refusals the format needs stay, with their lines.
  const std::string good = pcm16(noise_samples(100, 3));
  // These cover four other refusals. "Extensible float" puts 3 in the sub-format's first two
  // bytes. The sub-format case has the extensible tag with no sub-format. "Compressed" uses tag 2.
  // The 24-bit case's message reports its own channel count and rate. The last case has a chunk
  // other than "data" after the format.
  struct Refusal {
    const char* name;
    std::string bytes;
    const char* warning;
  } refusals[] = {
      {"extensible float", riff_file({{"fmt ", fmt_body(0xFFFE, 1, 22050, 32, 22, 3)}, {"data", good}}),
       "not PCM samples"},
      {"extensible without its sub-format", riff_file({{"fmt ", fmt_body(0xFFFE, 1, 22050, 16, 0)}, {"data", good}}),
       "not PCM samples"},
      {"compressed", riff_file({{"fmt ", fmt_body(2, 1, 22050, 4, 0)}, {"data", good}}), "not PCM samples"},
      {"extensible 24-bit", riff_file({{"fmt ", fmt_body(0xFFFE, 2, 48000, 24, 22)}, {"data", good + "xy"}}),
       "24-bit, 2 channel(s), 48000 Hz cannot be played"},
      {"no data chunk", riff_file({{"fmt ", fmt_body(1, 1, 22050, 16)}, {"LIST", good}}), "no data chunk"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    SoundDebugCapture debug;
    EXPECT_EQ(load_sound(write("bad.wav", r.bytes).c_str(), SOUND_ONE_SHOT), -1);
    EXPECT_NE(debug.text().find("Sound \"bad.wav\": " + std::string(r.warning) + "\n"), std::string::npos)
        << debug.text();
  }
}

// The copy counts fix the rule as the fewest copies whose bytes exceed 32768. 10000 bytes need 4
// copies (40000), and exactly 32768 bytes, or 2 bytes x 16384, still get one more copy. One-shot
// sounds are never repeated.
TEST_F(SoundFiles, ShortLoopsAreRepeatedToAtLeast32KB) {
  struct Case {
    int32_t bytes, kind, copies;
  } cases[] = {
      {10000, SOUND_LOOPING, 4}, {40000, SOUND_LOOPING, 1}, {32768, SOUND_LOOPING, 2},
      {32766, SOUND_LOOPING, 2}, {10000, SOUND_ONE_SHOT, 1}, {2, SOUND_LOOPING, 16385},
  };
  int32_t slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Seeding with the byte count gives each case different samples.
    std::vector<int16_t> v = noise_samples(size_t(c.bytes / 2), uint32_t(c.bytes));
    ASSERT_EQ(load_samples("l.wav", v, c.kind), slot);
    const SoundSample& s = SoundSamples[slot++];
    int32_t n = c.bytes / 2;
    ASSERT_EQ(s.frames, n * c.copies);
    ASSERT_EQ(s.data.size(), size_t(s.frames) + 1);
    // Frame i of the repeated data equals source frame i mod n, so the copies join end to end
    // without a gap.
    for (int32_t i = 0; i < s.frames; i++) ASSERT_EQ(s.data[size_t(i)], v[size_t(i % n)]) << i;
    EXPECT_EQ(s.data[size_t(s.frames)], v[0]);
  }
}

// The engine set's stretch of one file of m frames to `frames` frames, written
// from the definition: position j x m / frames with its fraction held to 24
// bits as a running sum, the weight its upper 8 bits.
std::vector<int16_t> stretched(const std::vector<int16_t>& src, size_t frames) {
  size_t m = src.size();
  double ratio = double(m) / double(frames);
  // The ratio m / frames becomes 24-bit fixed point, with its fraction truncated. For 1733 into
  // 1000, the ratio is 1.733, which gives 2^24 plus floor(0.733 x 2^24).
  uint64_t step24 = uint64_t(std::floor(ratio)) * 16777216ull + uint64_t((ratio - std::floor(ratio)) * 16777216.0);
  std::vector<int16_t> out(frames);
  uint64_t at = 0;  // position x 2^24
  for (size_t j = 0; j < frames; j++) {
    size_t k = size_t(at >> 24);
    // The weight is bits 16 to 23 of the position, the top 8 bits of the fraction, in the range 0
    // to 255.
    int w = int((at >> 16) & 0xFF);
    // Past the last source frame, the neighbour wraps to frame 0, as the loop would play it.
    int s0 = src[k], s1 = k + 1 < m ? src[k + 1] : src[0];
    // This blends s0 x (256 - w) with s1 x w and shifts by 8. When m equals frames, the step is
    // exactly 2^24 and w stays 0, so the output equals the source.
    out[j] = int16_t((s1 * w + (256 - w) * s0) >> 8);
    at += step24;
  }
  return out;
}

TEST_F(SoundFiles, EngineSetStretchesEveryFileToTheFirstOnesLength) {
  // The first file's 1000 frames fix the set's length. The others are shrunk from 1733 and 2500
  // frames, or stretched from 999.
  const size_t lengths[4] = {1000, 1733, 999, 2500};
  const char* names[4] = {"leer.wav", "low.wav", "mid.wav", "high.wav"};
  std::vector<int16_t> src[4];
  for (int c = 0; c < 4; c++) {
    src[c] = noise_samples(lengths[c], uint32_t(c + 10));
    write(std::string("Set/") + names[c], wave_bytes(pcm16(src[c])));
  }
  // The set is named by its directory, with a trailing backslash, and reads four named files from
  // it.
  ASSERT_EQ(load_sound("Set\\", SOUND_ENGINE_SET), 0);
  const SoundSample& s = SoundSamples[0];
  ASSERT_EQ(s.frames, 1000);
  ASSERT_EQ(s.channels, 4);
  ASSERT_GE(s.data.size(), size_t(1001) * 4);
  for (int c = 0; c < 4; c++) {
    SCOPED_TRACE(c);
    std::vector<int16_t> want = stretched(src[c], 1000);
    // The files are interleaved as four channels in the order leer, low, mid, high. Channel c of
    // frame j sits at index j x 4 + c.
    for (size_t j = 0; j < 1000; j++) ASSERT_EQ(s.data[j * 4 + size_t(c)], want[j]) << j;
    EXPECT_EQ(s.data[1000 * 4 + size_t(c)], want[0]) << "the extra frame repeats frame 0";
  }
  EXPECT_EQ(s.data[0], src[0][0]) << "the first file is copied unchanged";
}

TEST_F(SoundFiles, EngineSetFailsWholeWhenAFileIsMissingOrBad) {
  // With only three of the four files present, the whole set is refused.
  for (const char* name : {"leer.wav", "low.wav", "mid.wav"}) write(std::string("Set/") + name, wave_bytes(pcm16(noise_samples(50, 3))));
  EXPECT_EQ(load_sound("Set\\", SOUND_ENGINE_SET), -1);
  // An empty high.wav fails the set as well, and no slot is left taken.
  write("Set/high.wav", wave_bytes(""));
  EXPECT_EQ(load_sound("Set\\", SOUND_ENGINE_SET), -1);
  EXPECT_EQ(SoundSampleCount, 0);
  // A 10-frame high.wav is accepted even though it is far shorter than the others, because it is
  // stretched to the first file's length.
  write("Set/high.wav", wave_bytes(pcm16(noise_samples(10, 4))));
  EXPECT_EQ(load_sound("Set\\", SOUND_ENGINE_SET), 0);
}

// A car's engine sound: the SndMix set, else motor.wav, else none.
TEST_F(SoundFiles, CarEngineSoundFallsBackToMotorWav) {
  // Each case gives the expected slot, engine_set flag and channel count. With high.wav, the
  // four-channel set is used and engine_set is 1. Without it, motor.wav loads as one channel. With
  // neither, the sound is -1.
  struct Case {
    bool high, motor;
    int32_t sound, set, channels;
  } cases[] = {{true, true, 0, 1, 4}, {false, true, 0, 0, 1}, {false, false, -1, 0, 0}};
  for (const Case& c : cases) {
    // The trace label, 0 to 3, encodes the two flags.
    SCOPED_TRACE(c.high * 2 + c.motor);
    TempWorkDir in_car_world;
    for (const char* name : {"leer.wav", "low.wav", "mid.wav"})
      in_car_world.dir.write(std::string("Autos/kzl/SndMix/") + name, wave_bytes(pcm16(noise_samples(64, 5))));
    if (c.high) in_car_world.dir.write("Autos/kzl/SndMix/high.wav", wave_bytes(pcm16(noise_samples(64, 6))));
    if (c.motor) in_car_world.dir.write("Autos/kzl/motor.wav", wave_bytes(pcm16(noise_samples(64, 7))));
    // Freeing the table here lets each case expect its sound in slot 0.
    free_sound_samples();
    CarSpec spec = {};
    strcpy(spec.Name, "kzl");
    strcpy(spec.RadModell, "kzl");
    CarState car = {};
    car.spec = &spec;
    load_car_assets(&car);
    EXPECT_EQ(car.engine_sound, c.sound);
    EXPECT_EQ(car.engine_set, c.set);
    if (c.sound >= 0) {
      EXPECT_EQ(SoundSamples[c.sound].channels, c.channels);
    }
  }
}

TEST_F(SoundFiles, SlotsRunOutAt256AndComeBackAfterFreeAll) {
  write("t.wav", wave_bytes(pcm16({1, 2, 3})));
  // Loading one file MaxSoundSamples times fills the slots in order, and the next load returns -1.
  for (int32_t i = 0; i < MaxSoundSamples; i++) ASSERT_EQ(load_sound("t.wav", SOUND_ONE_SHOT), i);
  EXPECT_EQ(load_sound("t.wav", SOUND_ONE_SHOT), -1);
  sound_free_all();
  EXPECT_EQ(SoundSampleCount, 0);
  // Freeing everything clears the last slot, 255, as well as the count.
  EXPECT_EQ(SoundSamples[255].frames, 0);
  EXPECT_EQ(voice_start(0, 0, VOICE_PLAIN), -1) << "a freed slot has no data";
  // After freeing everything, the table refills from slot 0, whatever the kind.
  EXPECT_EQ(load_sound("t.wav", SOUND_LOOPING), 0);
}

TEST_F(SoundFiles, NothingLoadsWhileSoundIsDisabled) {
  write("t.wav", wave_bytes(pcm16({1, 2, 3})));
  // While sound is disabled, both loading and starting a voice return -1. The flag is restored
  // before TearDown frees and releases.
  SoundEnabled = false;
  EXPECT_EQ(load_sound("t.wav", SOUND_ONE_SHOT), -1);
  EXPECT_EQ(voice_start(0, 0, VOICE_PLAIN), -1);
  SoundEnabled = true;
}

}  // namespace
