/*
 * Turns the local clock and file birth times into date texts, and date texts into whole days
 * elapsed. NormalizeDateText and DateTextToDays accept the 年/月 forms as well as dashes.
 * DaysSinceFileDate chains GetFileTimes into DateTextToDays to age a file by its creation date.
 */
#include "common/date_text.h"

#include <cstdio>
#include <cstdlib>

#include "platform/gbk.h"
#include "common/split.h"
#include "platform/fs.h"
#include "platform/paths.h"

std::string FormatNowText(const platform::LocalTime& t) {
  char buf[64];
  // Fields are unpadded: month 3 and minute 7 print as 3 and 7, so these texts do not sort as
  // strings.
  std::snprintf(buf, sizeof buf, "%d-%d-%d %d:%d:%d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

std::string FormatTodayText(const platform::LocalTime& t) {
  char buf[32];
  // Unlike the now text, month and day are padded to two digits: 3 becomes 03.
  std::snprintf(buf, sizeof buf, "%d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

std::string GetNowText() { return FormatNowText(platform::clock::Local()); }
std::string GetTodayText() { return FormatTodayText(platform::clock::Local()); }

std::string NormalizeDateText(const std::string& date) {
  if (date.size() < 8) return "";
  std::string text = date;
  gbk::ReplaceAll(text, "年", "-");
  gbk::ReplaceAll(text, "月", "-");
  // A blank at byte 8 or later ends the date and drops any time after it. An earlier blank keeps
  // the whole text. Without a blank, only the first 10 bytes stay.
  size_t blank = gbk::Find(text, ' ');
  if (blank != gbk::npos) {
    if (blank >= 8) text = text.substr(0, blank);
  } else if (text.size() > 10) {
    text = text.substr(0, 10);
  }
  StringList pieces;
  // Fewer than three dash pieces come back unpadded, as cut above. Otherwise month and day are
  // made two wide: 3 becomes 03, 12 stays, and 123 becomes 01.
  if (SplitToArray(text, "-", pieces, true, 1) < 3) return text;
  // A piece of another length keeps only its first character, whole: a double-byte
  // one is never cut in half.
  auto two = [](const std::string& piece) {
    return piece.size() == 2 ? piece : "0" + piece.substr(0, gbk::CharWidth(piece, 0));
  };
  return pieces[0] + "-" + two(pieces[1]) + "-" + two(pieces[2]);
}

long DateTextToDays(const std::string& date) {
  if (gbk::Find(date, '-') == gbk::npos) return 0;
  std::string text = date;
  gbk::ReplaceAll(text, "年", "-");
  gbk::ReplaceAll(text, "月", "-");
  gbk::ReplaceAll(text, "日", "-");
  size_t blank = gbk::Find(text, ' ');
  if (blank != gbk::npos) text = text.substr(0, blank);
  StringList pieces;
  if (SplitToArray(text, "-", pieces, true, 1) < 3) return 0;
  int year = std::atoi(pieces[0].c_str());
  int month = std::atoi(pieces[1].c_str());
  int day = std::atoi(pieces[2].c_str());
  // Out-of-range parts, or a date the clock cannot place at local midnight, throw
  // std::invalid_argument instead of returning 0, so callers must catch it.
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31)
    throw std::invalid_argument("invalid date");
  time_t midnight = platform::clock::FromLocal(year, month, day);
  if (midnight == static_cast<time_t>(-1)) throw std::invalid_argument("invalid date");
  // Whole days truncate: 36 hours after midnight gives 1, and a future date gives 0 or a negative
  // count.
  return static_cast<long>((platform::clock::Now() - midnight) / 86400);
}

unsigned GetFileTimes(const std::string& path, platform::LocalTime* time, std::string* compact,
                      std::string* dateText, Build build) {
  time_t created = 0;
  // Only compact is written here, with the fallback text; time and dateText keep what they held.
  if (!platform::fs::BirthTime(path, created)) {
    if (compact) *compact = kFileTimeFallbackText;
    return 0;
  }
  platform::LocalTime t = platform::clock::ToLocal(created);
  char buf[64];
  if (compact) {
    std::snprintf(buf, sizeof buf, "%d%d%d%d%d", t.dayOfWeek, t.month, t.day, t.hour, t.minute);
    *compact = buf;
  }
  // The service build fills only compact and the returned number.
  if (build != Build::Service) {
    if (dateText) {
      std::snprintf(buf, sizeof buf, "%d-%d-%d", t.year, t.month, t.day);
      *dateText = buf;
    }
    if (time) *time = t;
  }
  // Windows file time: 100 ns steps since 1601.
  unsigned long long ft = (static_cast<unsigned long long>(created) + 11644473600ULL) * 10000000ULL;
  // Only the low 32 bits of the file time are returned.
  return static_cast<unsigned>(ft & 0xFFFFFFFFULL);
}

long DaysSinceFileDate(const std::string& path) {
  std::string dateText;
  // An empty path ages the program folder. A birth time that cannot be read leaves dateText empty
  // and gives 0.
  GetFileTimes(path.empty() ? platform::ProgramDir() : path, nullptr, nullptr, &dateText);
  if (dateText.empty()) return 0;
  return DateTextToDays(dateText);
}
