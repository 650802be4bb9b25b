/*
 * Checks the platform's OS helpers: a millisecond tick that can switch to a virtual clock moved
 * only by explicit advances, memory figures, UTC and local calendar time, and the current
 * directory copied into a caller's buffer. utc_ms_of turns a PlatTime back into milliseconds since
 * the epoch through timegm, so calendar readings can be compared with plat_utc_ms_since_epoch.
 * TimeZone swaps TZ for one test's scope and restores it afterwards. The clock test ends with the
 * real clock switched back on.
 */
#include "platform/plat_os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

int64_t utc_ms_of(const PlatTime& t) {
  tm fields = {};
  // tm counts years from 1900 and months from 0. timegm reads the fields as UTC and ignores the
  // weekday.
  fields.tm_year = t.year - 1900;
  fields.tm_mon = t.month - 1;
  fields.tm_mday = t.day;
  fields.tm_hour = t.hour;
  fields.tm_min = t.minute;
  fields.tm_sec = t.second;
  return int64_t(timegm(&fields)) * 1000 + t.millisecond;
}

// Sets the time zone for one test and puts the previous one back.
struct TimeZone {
  std::string previous;
  bool had;
  explicit TimeZone(const char* tz) {
    const char* p = getenv("TZ");
    had = p != nullptr;
    if (had) previous = p;
    setenv("TZ", tz, 1);
    // tzset makes the C library reread TZ, so local time follows the new zone at once.
    tzset();
  }
  ~TimeZone() {
    if (had)
      setenv("TZ", previous.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
};

}  // namespace

TEST(Clock, VirtualTickMovesOnlyWhenAdvanced) {
  plat_clock_set_virtual(true);
  EXPECT_TRUE(plat_clock_is_virtual());
  EXPECT_EQ(plat_tick_ms(), 0u);
  plat_clock_advance(16);
  plat_clock_advance(17);
  EXPECT_EQ(plat_tick_ms(), 33u);
  usleep(20000);
  EXPECT_EQ(plat_tick_ms(), 33u);
  plat_clock_advance(0xFFFFFFF0u);  // wraps modulo 2^32 like the system timer
  // 33 + 0xFFFFFFF0 = 33 + 2^32 - 16, which is 17 modulo 2^32.
  EXPECT_EQ(plat_tick_ms(), 17u);
  plat_clock_set_virtual(true);  // switching starts again at 0
  EXPECT_EQ(plat_tick_ms(), 0u);

  plat_clock_set_virtual(false);
  EXPECT_FALSE(plat_clock_is_virtual());
  uint32_t before = plat_tick_ms();
  plat_clock_advance(1000000);  // ignored by the real clock
  usleep(30000);
  // Unsigned subtraction gives the elapsed time even if the tick wrapped in between.
  uint32_t waited = plat_tick_ms() - before;
  EXPECT_GE(waited, 30u);
  EXPECT_LT(waited, 100000u);
}

TEST(Memory, FiguresAreSane) {
  uint64_t total = 0, available = 0;
  ASSERT_TRUE(plat_memory_status(&total, &available));
  EXPECT_GT(total, 16ull << 20);
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, total);
}

TEST(CalendarTime, UtcAgreesWithTheMillisecondCount) {
  PlatTime t;
  int64_t before = plat_utc_ms_since_epoch();
  plat_utc_time(&t);
  int64_t after = plat_utc_ms_since_epoch();
  int64_t ms = utc_ms_of(t);
  EXPECT_GE(ms, before);
  EXPECT_LE(ms, after);
  EXPECT_GE(t.year, 2020);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LE(t.millisecond, 999);
  // The weekday belongs to the date (1970-01-01 was a Thursday).
  int64_t days = ms / 86400000;
  // Day 0 gives (0 + 4) % 7 = 4, Thursday, counting Sunday as 0.
  EXPECT_EQ(t.weekday, int((days + 4) % 7));
}

TEST(CalendarTime, LocalTimeIsUtcShiftedByTheZone) {
  // In a POSIX TZ string a negative offset means east of UTC.
  TimeZone zone("XST-5:30");  // 5 h 30 min east of UTC, no daylight saving
  PlatTime local, utc;
  plat_local_time(&local);
  plat_utc_time(&utc);
  int64_t shift = utc_ms_of(local) - utc_ms_of(utc);
  // The two readings are taken by separate calls, so they may differ by up to a second.
  EXPECT_NEAR(double(shift), 5.5 * 3600000.0, 1000.0);
}

TEST(CurrentDirectory, CutToTheBuffer) {
  char full[4096];
  size_t n = plat_current_directory(full, sizeof full);
  char expected[4096];
  ASSERT_NE(getcwd(expected, sizeof expected), nullptr);
  EXPECT_EQ(n, strlen(expected));
  EXPECT_STREQ(full, expected);

  char small[5];
  memset(small, '#', sizeof small);
  // Five bytes hold four characters and the terminator. The result is the count copied, not the
  // full length.
  EXPECT_EQ(plat_current_directory(small, sizeof small), 4u);
  EXPECT_EQ(std::string(small), std::string(expected, 4));
  char one[1] = {'#'};
  EXPECT_EQ(plat_current_directory(one, 1), 0u);
  EXPECT_EQ(one[0], '\0');
  // A null buffer of size 0 is accepted and gives 0.
  EXPECT_EQ(plat_current_directory(nullptr, 0), 0u);
}
