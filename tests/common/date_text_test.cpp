/*
 * Tests the date-text helpers against a fixed fake clock and the installation's program folder. A
 * FakeClock object pins the current time for its scope, so expected day counts and texts can be
 * exact. The normalizer table records the outputs for malformed input as the code gives them. The
 * file-time test reads the real creation time of the program folder, then moves the clock ten days
 * past it to check file ages.
 */
#include "common/date_text.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/fs.h"
#include "tests/support/temp_install.h"

namespace {
// Sets the fake time on construction and clears it on destruction, so a later test sees the real
// clock even when an expectation fails.
struct FakeClock {
  explicit FakeClock(time_t t) { platform::clock::SetFake(t); }
  ~FakeClock() { platform::clock::ClearFake(); }
};
}  // namespace

TEST(DateText, NowAndTodayTexts) {
  FakeClock clock(platform::clock::FromLocal(2016, 9, 9, 8, 5, 7));
  // The now text has no zero padding, while the today text pads month and day to two digits.
  EXPECT_EQ(GetNowText(), "2016-9-9 8:5:7");
  EXPECT_EQ(GetTodayText(), "2016-09-09");
}

// Each row pins one input shape: well-formed dates, a date with a time, trailing text, an
// over-long month, a non-digit piece, too many year digits, and too few dashes, which gives an
// empty result.
TEST(DateText, NormalizeCases) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"2016-9-9", "2016-09-09"},
      {"2016年9月9日 10:00", "2016-09-09"},
      {"2016-9-9 8:5:7", "2016-09-09"},
      {"2016-10-01", "2016-10-01"},
      {"2016-9-30xyz", "2016-09-03"},
      {"2016-123-4", "2016-01-04"},
      {"2016-日1-1", "2016-0日-01"},  // a piece's first character is taken whole
      {"20160-9-", "20160-9-"},
      {"abcdefgh", "abcdefgh"},
      {"2016-9", ""},
  };
  // The input is streamed on failure so the failing row can be identified.
  for (const auto& c : cases) EXPECT_EQ(NormalizeDateText(c.in), c.want) << c.in;
}

// The clock is 2016-9-9 08:05:07 local, so whole days are counted back from that instant.
TEST(DateText, DaysFromDates) {
  FakeClock clock(platform::clock::FromLocal(2016, 9, 9, 8, 5, 7));
  EXPECT_EQ(DateTextToDays("2016-9-9"), 0);
  EXPECT_EQ(DateTextToDays("2016-9-1"), 8);
  // From 2016-8-9 to 2016-9-9 is 31 days; the time part of the text does not change the count.
  EXPECT_EQ(DateTextToDays("2016-8月9日 1:00"), 31);
  EXPECT_EQ(DateTextToDays("2016年8月9日"), 0);  // no "-" before the 年 and 月 are replaced
  EXPECT_EQ(DateTextToDays("2016-9-10"), 0);  // future: truncated toward zero
  // 2016-9-11 is about 1.66 days ahead, which truncates to -1.
  EXPECT_EQ(DateTextToDays("2016-9-11"), -1);
  EXPECT_EQ(DateTextToDays("20160909"), 0);
  EXPECT_EQ(DateTextToDays("2016-9"), 0);
  // Years before 1900, months outside 1..12 and days outside the month's range, including February
  // 31, all throw.
  for (const char* bad : {"1899-1-1", "2016-13-1", "2016-0-1", "2016-1-32", "2016-2-31", "2016-1-0"})
    EXPECT_THROW(DateTextToDays(bad), std::invalid_argument) << bad;
}

TEST(DateText, FileTimesAndFallback) {
  qortest::TempInstall inst;
  std::string compact = "x", date = "unchanged";
  // For a missing path the result is 0, the compact text becomes the fallback constant, and the
  // date text is left untouched.
  EXPECT_EQ(GetFileTimes(inst.ProgramDir() + "missing", nullptr, &compact, &date), 0u);
  EXPECT_EQ(compact, kFileTimeFallbackText);
  EXPECT_EQ(date, "unchanged");

  platform::LocalTime t;
  GetFileTimes(inst.ProgramDir(), &t, &compact, &date);
  EXPECT_GE(t.year, 2020);
  // The date text uses unpadded month and day, unlike the today text.
  EXPECT_EQ(date, std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day));
  std::string svcDate = "svc";
  // With Build::Service the date text is not written.
  GetFileTimes(inst.ProgramDir(), nullptr, &compact, &svcDate, Build::Service);
  EXPECT_EQ(svcDate, "svc");

  // Ten days after the program folder was made; a missing file counts as no age.
  FakeClock later(platform::clock::FromLocal(t.year, t.month, t.day, 12) + 10 * 86400);
  // An empty name gives the same age as the program folder.
  EXPECT_EQ(DaysSinceFileDate(""), 10);
  EXPECT_EQ(DaysSinceFileDate(inst.ProgramDir() + "log"), 10);
  EXPECT_EQ(DaysSinceFileDate(inst.ProgramDir() + "missing"), 0);
}
