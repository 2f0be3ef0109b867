#include "service/request_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/coding.h"
#include "common/daily_log.h"
#include "common/date_text.h"
#include "common/filter_module.h"
#include "common/qor_area.h"
#include "common/tag_text.h"
#include "common/text_file.h"
#include "platform/fs.h"
#include "platform/gbk.h"
#include "platform/process.h"

namespace fs = platform::fs;

namespace {
// Every code of the region tables lies below this.
constexpr int kNameCacheSize = 2048;
// 10 ms looks for a writer still holding the work file open, at most.
constexpr int kWriterWaitRounds = 3000;
// Rounds of late lines taken from one work file before it is deleted.
constexpr int kMaxRounds = 100;
// Re-reads of a file whose last line has no end yet.
constexpr int kSettleReads = 3;
const std::string kEmpty;

using filter_module::kMarkerArea;
using filter_module::kMarkerIpEnd;
using filter_module::kMarkerIpStart;
using filter_module::kMarkerState;
constexpr std::string_view kArea = kMarkerArea, kState = kMarkerState, kStart = kMarkerIpStart, kEnd = kMarkerIpEnd;
// The event source of the service.
constexpr const char* kEventSource = "qoripsvc";
enum HitKind : uint8_t { kHitArea, kHitState, kHitStart, kHitEnd };
struct Hit {
  size_t pos;
  HitKind kind;
};
// Threads that transform blocks during a pass, beside the reader and the writer:
// transforming costs about three times reading or appending a block, so four keep
// pace with both; fewer where the machine has fewer cores to spare.
constexpr int kMaxTransformers = 4;
int TransformerCount() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 2, 2, kMaxTransformers);
}
// Markers a line may hold before it takes the step-by-step way.
constexpr int kMaxHits = 16;

bool At(std::string_view s, size_t i, std::string_view marker) {
  return s.size() - i >= marker.size() && std::memcmp(s.data() + i, marker.data(), marker.size()) == 0;
}

// A byte of an address marker. Where a removed marker had one on its left, the two
// pieces that meet could form a marker that the next step would remove.
bool IsMarkerByte(char c) {
  switch (c) {
    case '<': case 'i': case 'p': case 's': case 't': case 'a': case 'r': case 'e': case 'n': case 'd': case '>':
      return true;
    default:
      return false;
  }
}

// The first '~' or '<' at or after from, or npos. Every marker starts with one of the
// two; looking for both in one walk, sixteen bytes at a time where the machine
// allows, costs a fraction of one search per byte and marker.
size_t FindMarkerStart(std::string_view s, size_t from) {
#ifdef __SSE2__
  const __m128i tilde = _mm_set1_epi8('~'), angle = _mm_set1_epi8('<');
  for (; from + 16 <= s.size(); from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + from));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, tilde), _mm_cmpeq_epi8(bytes, angle)));
    if (mask != 0) return from + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  if (from < s.size() && s.size() >= 16) {
    // The rest is shorter than sixteen bytes: the last sixteen of the line, less the
    // ones before from, rather than a byte at a time.
    const size_t base = s.size() - 16;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + base));
    const unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, tilde), _mm_cmpeq_epi8(bytes, angle)))) >>
        (from - base);
    return mask != 0 ? from + static_cast<size_t>(__builtin_ctz(mask)) : std::string_view::npos;
  }
#endif
  for (; from < s.size(); ++from)
    if (s[from] == '~' || s[from] == '<') return from;
  return std::string_view::npos;
}

// True when pos starts a character: a byte outside the lead range always ends one,
// so pos does when an even number of lead-range bytes stand right before it.
bool StartsCharacter(std::string_view s, size_t pos) {
  size_t leads = 0;
  while (leads < pos && gbk::IsLeadByte(static_cast<unsigned char>(s[pos - leads - 1]))) ++leads;
  return leads % 2 == 0;
}

// A 64-bit checksum of every byte, eight at a time.
uint64_t Checksum(std::string_view data) {
  uint64_t h = 0x9E3779B97F4A7C15ULL ^ data.size();
  size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, data.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 29;
  }
  for (; i < data.size(); ++i) h = (h ^ static_cast<unsigned char>(data[i])) * 0x100000001B3ULL;
  return h ^ (h >> 32);
}

// The lines of a file from an offset on, each without its "\n". A line longer than
// limit is passed over without being held: it comes back empty, with TooLong() set.
class LineReader {
 public:
  LineReader(fs::InFile& file, int64_t offset, size_t limit) : m_file(file), m_start(offset), m_limit(limit) {
    m_failed = !file.Seek(offset);
  }
  // The next line and where it starts; whole is false for a last piece without its
  // end. False at the end and on a read error (Failed).
  bool Next(std::string_view& line, bool& whole, int64_t& start) {
    m_tooLong = -1;
    for (;;) {
      const char* base = m_buffer.data() + m_pos;
      const size_t left = m_buffer.size() - m_pos;
      // Only the bytes read since the last look can hold the line end.
      const size_t from = std::max(m_pos, m_scanned);
      if (const void* nl = std::memchr(m_buffer.data() + from, '\n', m_buffer.size() - from)) {
        const size_t len = static_cast<size_t>(static_cast<const char*>(nl) - base);
        line = std::string_view(base, len);
        whole = true;
        start = m_start + static_cast<int64_t>(m_pos);
        m_pos += len + 1;
        return true;
      }
      m_scanned = m_buffer.size();
      if (left > m_limit) {
        if (!PassLongLine(whole, start)) return false;
        line = {};
        return true;
      }
      if (m_failed) return false;
      if (m_atEnd) {
        if (left == 0) return false;
        line = std::string_view(base, left);
        whole = false;
        start = m_start + static_cast<int64_t>(m_pos);
        m_pos = m_buffer.size();
        return true;
      }
      m_buffer.erase(0, m_pos);
      m_start += static_cast<int64_t>(m_pos);
      m_scanned -= m_pos;
      m_pos = 0;
      const size_t had = m_buffer.size();
      m_buffer.resize(had + kChunk);
      const int64_t got = m_file.Read(m_buffer.data() + had, kChunk);
      m_buffer.resize(had + static_cast<size_t>(std::max<int64_t>(got, 0)));
      if (got < 0) m_failed = true;
      if (got == 0) m_atEnd = true;
    }
  }
  bool Failed() const { return m_failed; }
  // The length of the line last given when it was too long to hold, else -1.
  int64_t TooLong() const { return m_tooLong; }

 private:
  // Past a line longer than the limit, to its end or the file's.
  bool PassLongLine(bool& whole, int64_t& start) {
    start = m_start + static_cast<int64_t>(m_pos);
    int64_t length = 0;
    for (;;) {
      const size_t from = std::max(m_pos, m_scanned);
      if (const void* nl = std::memchr(m_buffer.data() + from, '\n', m_buffer.size() - from)) {
        const size_t end = static_cast<size_t>(static_cast<const char*>(nl) - m_buffer.data());
        m_tooLong = length + static_cast<int64_t>(end - m_pos);
        m_pos = end + 1;
        whole = true;
        return true;
      }
      length += static_cast<int64_t>(m_buffer.size() - m_pos);
      m_start += static_cast<int64_t>(m_buffer.size());
      m_buffer.clear();
      m_pos = m_scanned = 0;
      if (m_failed) return false;
      if (m_atEnd) {
        m_tooLong = length;
        whole = false;
        return true;
      }
      m_buffer.resize(kChunk);
      const int64_t got = m_file.Read(m_buffer.data(), kChunk);
      m_buffer.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
      if (got < 0) m_failed = true;
      if (got == 0) m_atEnd = true;
    }
  }

  static constexpr size_t kChunk = 1 << 16;
  fs::InFile& m_file;
  std::string m_buffer;
  size_t m_pos = 0;
  size_t m_scanned = 0;  // bytes of m_buffer looked through for a line end
  int64_t m_start;       // the file offset of m_buffer[0]
  size_t m_limit;
  int64_t m_tooLong = -1;
  bool m_atEnd = false, m_failed = false;
};

// Whether the file holds bytes at offset.
bool HoldsAt(const std::string& path, int64_t offset, std::string_view bytes) {
  fs::InFile file;
  std::string read(bytes.size(), '\0');
  return file.Open(path, true) == fs::kOk && file.Seek(offset) &&
         file.Read(read.data(), read.size()) == static_cast<int64_t>(read.size()) && read == bytes;
}

// A day text as the daily log names carry it: digits and hyphens, 8 to 10 bytes.
bool IsDayText(const std::string& day) {
  if (day.size() < 8 || day.size() > 10) return false;
  for (char c : day)
    if (!(c == '-' || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A line without its line end is kept when, without a trailing CR, it is long
// enough; the pass and the restart's settling both keep lines by this one rule.
bool KeepLine(std::string_view& line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.size() >= CRequestLog::kMinLineLength && line.size() <= CRequestLog::kMaxLineLength;
}

// Where the first line longer than CRequestLog::kMaxLineLength starts in a block, or -1.
int64_t LongLineIn(std::string_view block) {
  if (block.size() <= CRequestLog::kMaxLineLength) return -1;
  for (size_t pos = 0; pos < block.size();) {
    const void* nl = std::memchr(block.data() + pos, '\n', block.size() - pos);
    const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - block.data()) : block.size();
    std::string_view line = block.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > CRequestLog::kMaxLineLength) return static_cast<int64_t>(pos);
    pos = end + 1;
  }
  return -1;
}

// Scratch grown past this by a long line is let go once the look is done.
constexpr size_t kIdleScratch = 64 << 10;
// A long line in the request log is passed over this many bytes at a time.
constexpr size_t kSkipChunk = 1 << 20;

// Calls fn for every kept line of content, without its line end.
template <typename Fn>
void ForEachKeptLine(std::string_view content, Fn fn) {
  size_t pos = 0;
  const size_t n = content.size();
  // '\n' is never the second byte of a double-byte character, so it ends a line
  // wherever it stands.
  while (pos < n) {
    const char* nl = static_cast<const char*>(std::memchr(content.data() + pos, '\n', n - pos));
    const size_t end = nl ? static_cast<size_t>(nl - content.data()) : n;
    std::string_view line = content.substr(pos, end - pos);
    if (KeepLine(line)) fn(line);
    pos = end + 1;
  }
}
}  // namespace

CRequestLog::CRequestLog(const std::string& programDir, platform::StopToken* stop)
    : CRequestLog(programDir, Sizes{}, stop) {}

CRequestLog::CRequestLog(const std::string& programDir, Sizes sizes, platform::StopToken* stop)
    : m_requestLogPath(programDir + filter_module::kRequestLogFile),
      m_workFilePath(m_requestLogPath + ".work"),
      m_progressPath(m_requestLogPath + ".work.pos"),
      m_logDir(programDir + "log/"),
      m_sizes(sizes),
      m_log(Build::Service, programDir) {
  CQorArea area;
  area.Load();
  m_countryNames.resize(kNameCacheSize);
  m_provinceNames.resize(kNameCacheSize);
  for (int code = 0; code < kNameCacheSize; ++code) {
    m_countryNames[static_cast<size_t>(code)] = area.GetCountryName(code);
    m_provinceNames[static_cast<size_t>(code)] = area.GetProvinceName(code);
  }
  size_t country = 0, province = 0;
  for (int code = 0; code < kNameCacheSize; ++code) {
    country = std::max(country, m_countryNames[static_cast<size_t>(code)].size());
    province = std::max(province, m_provinceNames[static_cast<size_t>(code)].size());
  }
  m_maxRegionSize = country + 1 + province;
  m_loadStopped = LoadIpLibrary(programDir + "iplib.db", stop) < 0;
}

CRequestLog::~CRequestLog() = default;

int CRequestLog::LoadIpLibrary(const std::string& path, platform::StopToken* stop) {
  std::string text;
  ReadTextFile(path, text, Build::Service, false);
  if (!text.empty() && !gbk::Contains(text, "|") && !gbk::Contains(text, "*")) SubstituteChars(text);
  m_librarySum = Checksum(text) | 1;  // never 0, which stands for "not recorded"
  return m_ipTable.Load(text, stop);
}

const std::string& CRequestLog::CountryName(int code) const {
  return code >= 0 && code < kNameCacheSize ? m_countryNames[static_cast<size_t>(code)] : kEmpty;
}

const std::string& CRequestLog::ProvinceName(int code) const {
  return code >= 0 && code < kNameCacheSize ? m_provinceNames[static_cast<size_t>(code)] : kEmpty;
}

std::string CRequestLog::TransformLineByReplacing(std::string_view view) const {
  std::string line(view);
  bool area = gbk::Find(line, kMarkerArea) != gbk::npos;
  if (!area && gbk::Find(line, kMarkerState) == gbk::npos) return line;
  std::string address = GetTagValue(line, kMarkerIpStart, kMarkerIpEnd);
  if (address.empty()) return line;

  int countryId = 0, provinceId = 0;
  bool found = m_ipTable.Lookup(address, countryId, provinceId) != 0;
  if (area) {
    std::string region;
    if (found) {
      region = CountryName(countryId);
      region += '-';
      if (provinceId != 0) region += ProvinceName(provinceId);
    } else {
      region = "-";
    }
    gbk::ReplaceAll(line, kMarkerArea, region);
  } else {
    gbk::ReplaceAll(line, kMarkerState, found ? ProvinceName(provinceId) : kEmpty);
  }
  gbk::ReplaceAll(line, kMarkerIpEnd, "");
  gbk::ReplaceAll(line, kMarkerIpStart, "");
  return line;
}

// The markers of one line as one walk over its characters finds them, where a
// step-by-step search would: at a character start, each kind not overlapping its
// previous match.
struct CRequestLog::LineMarkers {
  Hit hits[kMaxHits];
  int count = 0;
  bool overflow = false;  // more than kMaxHits: the line takes the step-by-step way
  bool area = false, state = false;
  size_t firstStart = std::string_view::npos, firstEnd = std::string_view::npos;

  // Whether the line gets a region at all.
  bool HasRegion() const { return area || state; }
  // The address between the first "<ipstart>" and the first "<ipend>" after it; empty
  // when there is none.
  std::string_view Address(std::string_view line) const {
    if (firstStart == std::string_view::npos || firstEnd == std::string_view::npos ||
        firstEnd <= firstStart + kStart.size())
      return {};
    return line.substr(firstStart + kStart.size(), firstEnd - firstStart - kStart.size());
  }
};

void CRequestLog::FindMarkers(std::string_view line, LineMarkers& m) {
  m.count = 0;
  m.overflow = m.area = m.state = false;
  m.firstStart = m.firstEnd = std::string_view::npos;
  size_t nextArea = 0, nextState = 0, nextStart = 0, nextEnd = 0;
  auto add = [&m](size_t pos, HitKind kind) {
    if (m.count < kMaxHits) m.hits[m.count++] = {pos, kind};
    else m.overflow = true;
  };
  // Whether a marker byte starts a character is told by the lead bytes right before it.
  for (size_t i = FindMarkerStart(line, 0); i != std::string_view::npos; i = FindMarkerStart(line, i + 1)) {
    if (!StartsCharacter(line, i)) continue;
    if (line[i] == '~') {
      if (i >= nextArea && At(line, i, kArea)) {
        m.area = true;
        add(i, kHitArea);
        nextArea = i + kArea.size();
      }
      if (i >= nextState && At(line, i, kState)) {
        m.state = true;
        add(i, kHitState);
        nextState = i + kState.size();
      }
    } else {
      if (i >= nextStart && At(line, i, kStart)) {
        if (m.firstStart == std::string_view::npos) m.firstStart = i;
        add(i, kHitStart);
        nextStart = i + kStart.size();
      }
      if (i >= nextEnd && At(line, i, kEnd)) {
        if (m.firstEnd == std::string_view::npos) m.firstEnd = i;
        add(i, kHitEnd);
        nextEnd = i + kEnd.size();
      }
    }
  }
}

char* CRequestLog::Room(std::string& out, size_t used, size_t n) {
  // out's size runs ahead of what is written (the bytes past used are scratch) and is
  // cut back at the end, so that a line goes in with plain copies instead of one
  // checked append for every piece.
  if (out.size() - used < n) out.resize(std::max(used + n, out.size() * 2));
  return out.data() + used;
}

size_t CRequestLog::WriteTransformed(std::string_view line, const LineMarkers& m, bool found, int countryId,
                                     int provinceId, std::string& out, size_t used) const {
  if (!m.HasRegion()) return WriteText(line, out, used);
  if (m.overflow) return WriteText(TransformLineByReplacing(line), out, used);
  if (m.Address(line).empty()) return WriteText(line, out, used);
  // The region text never holds a marker byte; only an empty province text lets
  // two pieces of the line meet.
  const std::string& province = found && (!m.area || provinceId != 0) ? ProvinceName(provinceId) : kEmpty;
  for (int h = 0; h < m.count; ++h) {
    bool joins = m.hits[h].kind == kHitEnd || (!m.area && m.hits[h].kind == kHitState && province.empty());
    if (joins && m.hits[h].pos > 0 && IsMarkerByte(line[m.hits[h].pos - 1]))
      return WriteText(TransformLineByReplacing(line), out, used);
  }
  const std::string& country = found ? CountryName(countryId) : kEmpty;
  // Each marker gives way to at most the longest region text.
  char* const begin = Room(out, used, line.size() + static_cast<size_t>(m.count) * m_maxRegionSize + 1);
  char* to = begin;
  auto put = [&to](const char* data, size_t size) {
    std::memcpy(to, data, size);
    to += size;
  };
  size_t last = 0;
  for (int h = 0; h < m.count; ++h) {
    const Hit& hit = m.hits[h];
    size_t length;
    switch (hit.kind) {
      case kHitArea:
        if (!m.area) continue;
        length = kArea.size();
        break;
      case kHitState:
        if (m.area) continue;
        length = kState.size();
        break;
      case kHitStart: length = kStart.size(); break;
      default: length = kEnd.size(); break;
    }
    put(line.data() + last, hit.pos - last);
    if (hit.kind == kHitArea) {
      put(country.data(), country.size());
      *to++ = '-';
      put(province.data(), province.size());
    } else if (hit.kind == kHitState) {
      put(province.data(), province.size());
    }
    last = hit.pos + length;
  }
  put(line.data() + last, line.size() - last);
  *to++ = '\n';
  return used + static_cast<size_t>(to - begin);
}

size_t CRequestLog::WriteText(std::string_view text, std::string& out, size_t used) {
  char* to = Room(out, used, text.size() + 1);
  std::memcpy(to, text.data(), text.size());
  to[text.size()] = '\n';
  return used + text.size() + 1;
}

void CRequestLog::AppendTransformed(std::string_view line, std::string& out) const {
  LineMarkers m;
  FindMarkers(line, m);
  int countryId = 0, provinceId = 0;
  const std::string_view address = m.Address(line);
  const bool found = m.HasRegion() && !m.overflow && !address.empty() &&
                     m_ipTable.Lookup(std::string(address), countryId, provinceId) != 0;
  size_t used = WriteTransformed(line, m, found, countryId, provinceId, out, out.size());
  out.resize(used - 1);  // without the line end
}

size_t CRequestLog::TransformInto(std::string_view content, std::string& out, size_t used, size_t& count) const {
  // Lines go in groups: the markers of every line are found and its address parsed,
  // then all addresses are looked up, then the lines written. Lookups that follow one
  // another (their index entries asked for ahead) overlap their memory waits, which
  // one lookup a line between the edits cannot.
  constexpr size_t kGroup = 64;
  struct Pending {
    std::string_view line;
    LineMarkers markers;
  };
  Pending group[kGroup];
  // The parsed addresses of the group, and which line each belongs to.
  uint32_t numbers[kGroup] = {};
  size_t owner[kGroup];
  int found[kGroup];
  CQorIpVector::Codes codes[kGroup];
  size_t inGroup = 0, parsed = 0;
  // Room for about as much as comes in, in one step: the lines mostly shrink as their
  // address markers go.
  if (out.size() < used + content.size()) out.resize(used + content.size());
  auto flush = [&] {
    m_ipTable.FindNumbers(numbers, parsed, found, codes);
    size_t next = 0;  // the next parsed address, in line order
    for (size_t i = 0; i < inGroup; ++i) {
      const bool mine = next < parsed && owner[next] == i;
      const bool hit = mine && found[next] != 0;
      const CQorIpVector::Codes c = hit ? codes[next] : CQorIpVector::Codes{};
      if (mine) ++next;
      used = WriteTransformed(group[i].line, group[i].markers, hit, c.countryId, c.provinceId, out, used);
    }
    inGroup = parsed = 0;
  };
  ForEachKeptLine(content, [&](std::string_view line) {
    Pending& p = group[inGroup];
    p.line = line;
    FindMarkers(line, p.markers);
    if (p.markers.HasRegion() && !p.markers.overflow) {
      const std::string_view address = p.markers.Address(line);
      // As Lookup: a text without a dot is never looked up.
      if (address.find('.') != std::string_view::npos && CQorIpVector::ParseAddress(address, numbers[parsed]))
        owner[parsed++] = inGroup;
    }
    ++inGroup;
    ++count;
    if (inGroup == kGroup) flush();
  });
  flush();
  return used;
}

// What the progress file beside the work file holds.
struct CRequestLog::Progress {
  std::string identity;  // of the work file it belongs to
  int64_t done = 0;      // bytes of the work file whose lines are in the daily log
  std::string day;       // the span's lines go into this day's log,
  int64_t before = 0;    // after this many bytes of it
  uint64_t library = 0;  // checksum of the library they are looked up in; 0: unknown
};

bool CRequestLog::LoadProgress(Progress& p) const {
  fs::InFile file;
  if (file.Open(m_progressPath, true) != fs::kOk) return false;
  char buf[1024];
  int64_t got = file.Read(buf, sizeof buf - 1);
  if (got <= 0) return false;
  buf[got] = 0;
  char identity[128] = {0}, day[32] = {0};
  long long done = 0, before = 0, blockEnd = 0;
  unsigned long long library = 0;
  if (std::sscanf(buf, "id=%127s\ndone=%lld\nday=%31s\nbefore=%lld\nlibrary=%llx", identity, &done, day, &before,
                  &library) != 5) {
    // A record of an earlier version, one per block: where its block started is all
    // the settling needs.
    if (std::sscanf(buf, "id=%127s\ndone=%lld\nend=%lld\nday=%31s\nbefore=%lld", identity, &done, &blockEnd, day,
                    &before) != 5)
      return false;
    library = 0;
  }
  p.identity = identity;
  p.done = done;
  p.day = day;
  p.before = before;
  p.library = library;
  return p.done >= 0 && p.before >= 0 && IsDayText(p.day);
}

bool CRequestLog::SaveProgress(const Progress& p) const {
  char buf[512];
  std::snprintf(buf, sizeof buf, "id=%s\ndone=%lld\nday=%s\nbefore=%lld\nlibrary=%llx\n", p.identity.c_str(),
                static_cast<long long>(p.done), p.day.c_str(), static_cast<long long>(p.before),
                static_cast<unsigned long long>(p.library));
  return fs::ReplaceFile(m_progressPath, buf) == fs::kOk;
}

bool CRequestLog::SameLine(std::string_view logged, std::string_view expected, bool exact) const {
  if (logged == expected) return true;
  if (exact) return false;
  // The parts before and after the region texts are the line's own; what lies between
  // must be short enough for region texts and cross no field.
  size_t head = 0;
  const size_t shorter = std::min(logged.size(), expected.size());
  while (head < shorter && logged[head] == expected[head]) ++head;
  size_t tail = 0;
  while (tail < shorter - head && logged[logged.size() - 1 - tail] == expected[expected.size() - 1 - tail]) ++tail;
  const std::string_view a = logged.substr(head, logged.size() - head - tail);
  const std::string_view b = expected.substr(head, expected.size() - head - tail);
  return a.size() <= m_maxRegionSize && b.size() <= m_maxRegionSize && a.find('\t') == std::string_view::npos &&
         b.find('\t') == std::string_view::npos;
}

int CRequestLog::SettleSpan(fs::InFile& work, const Progress& p, int64_t& done, platform::StopToken* stop) {
  done = p.done;
  const std::string path = DailyLogPath(m_logDir, p.day);
  if (!fs::Present(path)) return 0;
  fs::InFile daily;
  if (const fs::Result opened = daily.Open(path, true); !opened.Ok()) {
    ReportNotWritten({path, opened.Text()});
    return kReadFailed;
  }
  // Lines transformed as they were: exactly what landed, unless the library changed.
  const bool exact = p.library != 0 && p.library == m_librarySum;
  // A daily-log line longer than the longest a kept line can become is none of ours.
  const size_t longest = kMaxLineLength + (kMaxLineLength / kArea.size() + 1) * m_maxRegionSize;
  LineReader raw(work, p.done, kMaxLineLength + 1), logged(daily, p.before, longest);
  std::string expected;
  int64_t expectedEnd = 0;
  auto next = [&]() -> bool {
    std::string_view line;
    bool whole = false;
    int64_t start = 0;
    while (raw.Next(line, whole, start)) {
      const int64_t end = start + static_cast<int64_t>(line.size()) + (whole ? 1 : 0);
      if (raw.TooLong() >= 0 || !KeepLine(line)) continue;
      expected.clear();
      AppendTransformed(line, expected);
      expectedEnd = end;
      return true;
    }
    return false;
  };
  bool have = next();
  std::string_view line;
  bool whole = false;
  int64_t start = 0;
  for (int looked = 0; have && logged.Next(line, whole, start); ++looked) {
    // A stop is looked at now and then: what was settled so far stays right.
    if (stop && looked % 4096 == 0 && stop->StopRequested()) return kStopped;
    const bool tooLong = logged.TooLong() >= 0;
    if (!whole) {
      // A write cut by the kill inside a line, the last thing in the log when it was
      // read. It is finished or cut off only while it still is: a line another writer
      // appended since starts on a line of its own, and is neither joined nor cut.
      const int64_t size = start + (tooLong ? logged.TooLong() : static_cast<int64_t>(line.size()));
      daily.Close();
      const int64_t now = fs::FileSize(path);
      if (now != size) {
        if (now > size) ReportPiece(path, start);
      } else if (exact && !tooLong && line.size() <= expected.size() &&
                 expected.compare(0, line.size(), line) == 0) {
        // The missing bytes alone, with no line end put before them.
        const std::string rest = expected.substr(line.size()) + "\n";
        if (const fs::Result appended = fs::AppendWhole(path, rest); !appended.Ok()) {
          ReportNotWritten({path, appended.Text()});
          return kAppendFailed;
        }
        // Another writer's line may have come in between the look and the append: then
        // the missing bytes stand on a line of their own, and the line goes in whole.
        if (HoldsAt(path, size, rest)) done = expectedEnd;
        else ReportPiece(path, start);
      } else if (const fs::Result cut = fs::Truncate(path, start); !cut.Ok()) {
        // Not the piece of a line that can be completed, and it could not go: appending
        // after it would join the piece to a whole line, so the span waits.
        ReportNotWritten({path, cut.Text()});
        return kAppendFailed;
      }
      return 0;
    }
    if (tooLong) continue;
    if (SameLine(line, expected, exact)) {
      done = expectedEnd;
      have = next();
    } else if (!line.empty() && line.size() < expected.size() && expected.compare(0, line.size(), line) == 0) {
      // The start of the expected line, ended by another writer's line: the piece a
      // kill cut, which can be neither finished nor taken out any more.
      ReportPiece(path, start);
    }
  }
  if (raw.Failed()) return kReadFailed;
  if (logged.Failed()) {
    ReportNotWritten({path});
    return kReadFailed;
  }
  return 0;
}

void CRequestLog::ReportNotWritten(const std::vector<std::string>& texts) {
  if (!m_appendFailing) Report(platform::eventlog::EventType::Error, kEventRequestLogNotWritten, texts);
  m_appendFailing = true;
}

void CRequestLog::ReportLongLine(const std::string& path, const std::string& identity, int64_t offset) {
  std::lock_guard<std::mutex> lock(m_eventsMutex);
  if (identity == m_longReported) return;
  m_longReported = identity;
  (void)m_log.Write("请求记录[" + path + "]第" + std::to_string(offset) + "字节处有超过" +
                    std::to_string(kMaxLineLength) + "字节的行，已略去，未写入日志。");
}

void CRequestLog::ReportPiece(const std::string& path, int64_t offset) {
  std::string key = path + ":" + std::to_string(offset);
  if (key == m_pieceReported) return;
  m_pieceReported = std::move(key);
  (void)m_log.Write("日志文件[" + path + "]第" + std::to_string(offset) +
                    "字节处留有一段被中断的请求记录，已无法补全或删除，单独留作一行；完整记录另起一行写入。");
}

void CRequestLog::Report(platform::eventlog::EventType type, uint32_t id, const std::vector<std::string>& texts) {
  std::lock_guard<std::mutex> lock(m_eventsMutex);
  if (!m_events.IsRegistered() && m_events.Register(kEventSource) != platform::eventlog::kOk) return;
  m_events.Report(type, 0, id, texts);
}

int CRequestLog::Refuse(const std::string& path) {
  // Removing the link or fifo itself (never what it points to) frees the name for the
  // filter module's next line. What cannot go (a folder) is told once while it stays.
  const fs::Result removed = fs::DeleteFile(path);
  bool& told = path == m_workFilePath ? m_workRefused : m_requestRefused;
  if (removed.Ok() || !told)
    Report(platform::eventlog::EventType::Warning, kEventRequestLogRefused,
           {path, removed.Ok() ? "It was removed." : "It could not be removed: " + removed.Text() + "."});
  told = !removed.Ok();
  return kRefused;
}

bool CRequestLog::WaitForWriters(platform::StopToken* stop) const {
  // A writer that opened iis.log before the rename may still hold the work file; no one
  // can open it by name any more, so once it is closed nothing more can arrive.
  for (int i = 0; i < kWriterWaitRounds && fs::OtherOpeners(m_workFilePath) == fs::Openers::Some; ++i)
    if (!platform::clock::Sleep(10, stop)) return false;
  return true;
}

int CRequestLog::ReadBlock(fs::InFile& file, int64_t offset, bool& atEnd, size_t blockSize, BlockBuffer& into,
                           bool& tooLong) {
  into.block = {};
  atEnd = tooLong = false;
  if (!file.Seek(offset)) return fs::kReadFault;
  size_t used = 0;
  for (;;) {
    if (into.size < used + blockSize) {
      const size_t size = std::max(used + blockSize, into.size * 2);
      std::unique_ptr<char[]> bigger(new char[size]);
      if (used > 0) std::memcpy(bigger.get(), into.data.get(), used);
      into.data.swap(bigger);
      into.size = size;
    }
    char* const start = into.data.get() + used;
    const int64_t got = file.Read(start, blockSize);
    if (got < 0) return fs::kReadFault;
    if (got == 0) {
      atEnd = true;
      into.block = std::string_view(into.data.get(), used);
      return fs::kOk;
    }
    used += static_cast<size_t>(got);
    // '\n' is never the second byte of a double-byte character: it ends a line
    // wherever it stands. A line longer than a block takes the next one with it.
    if (const void* nl = ::memrchr(start, '\n', static_cast<size_t>(got))) {
      into.block =
          std::string_view(into.data.get(), static_cast<size_t>(static_cast<const char*>(nl) - into.data.get()) + 1);
      return fs::kOk;
    }
    // Everything so far is one line: past the bound (a "\r" before its end allowed),
    // it is not held any longer.
    if (used > kMaxLineLength + 1) {
      tooLong = true;
      return fs::kOk;
    }
  }
}

int CRequestLog::SkipLine(fs::InFile& file, int64_t offset, size_t blockSize, BlockBuffer& into, int64_t& next,
                          bool& atEnd, platform::StopToken* stop) {
  atEnd = false;
  into.block = {};
  if (!file.Seek(offset)) return fs::kReadFault;
  // Through the whole buffer, however small the blocks: a long line is read once.
  if (into.size < blockSize) {
    into.data.reset(new char[blockSize]);
    into.size = blockSize;
  }
  const size_t chunk = into.size;
  for (next = offset;;) {
    if (stop && stop->StopRequested()) return kSkipStopped;
    const int64_t got = file.Read(into.data.get(), chunk);
    if (got < 0) return fs::kReadFault;
    if (got == 0) {
      atEnd = true;
      return fs::kOk;
    }
    if (const void* nl = std::memchr(into.data.get(), '\n', static_cast<size_t>(got))) {
      next += static_cast<const char*>(nl) - into.data.get() + 1;
      return fs::kOk;
    }
    next += got;
  }
}

int CRequestLog::IsSmallBatch(fs::InFile& file, platform::StopToken* stop) {
  // What an earlier look found in the same file is not read again: the filter module
  // only appends.
  const std::string identity = file.Identity();
  const int64_t size = file.Size();
  if (identity.empty() || identity != m_smallLook.identity || size < m_smallLook.offset) m_smallLook = {identity, 0, 0};
  // Nothing came since: still as small as it was.
  if (!identity.empty() && size == m_smallLook.offset) return 1;
  size_t joined = m_smallLook.joined;  // the kept lines joined with "\n", one byte too many
  int64_t offset = m_smallLook.offset;
  bool inLongLine = m_smallLook.inLongLine;
  int result = 1;
  // Read a little at a time: almost always the first line already settles it.
  for (;;) {
    if (stop && stop->StopRequested()) {
      result = -1;
      break;
    }
    bool atEnd = false, tooLong = inLongLine;
    if (!tooLong && ReadBlock(file, offset, atEnd, 4096, m_small, tooLong) != fs::kOk) {
      result = 0;
      break;
    }
    if (tooLong) {
      // Set aside as the pass does: not a kept line. Its end may come later.
      int64_t next = offset;
      if (const int rc = SkipLine(file, offset, kSkipChunk, m_small, next, atEnd, stop); rc != fs::kOk) {
        result = rc == kSkipStopped ? -1 : 0;
        break;
      }
      offset = next;
      inLongLine = atEnd;
      m_smallLook = {identity, offset, joined, inLongLine};
      if (atEnd) break;
      continue;
    }
    if (m_small.block.empty()) break;
    size_t count = 0;
    joined += TransformInto(m_small.block, m_out, 0, count);
    if (joined > kSmallBatch + 1) {
      result = 0;
      break;
    }
    offset += static_cast<int64_t>(m_small.block.size());
    // A last line without its end may still grow: the next look starts at it again.
    if (m_small.block.back() == '\n') m_smallLook = {identity, offset, joined, false};
    if (atEnd) break;
  }
  // The file goes on as a work file: a later request log starts afresh.
  if (result == 0) m_smallLook = {};
  if (m_small.size > kIdleScratch) m_small = {};
  if (m_out.capacity() > kIdleScratch) std::string().swap(m_out);
  return result;
}

int CRequestLog::Reopen(fs::InFile& work, const std::string& identity) {
  int rc = work.Open(m_workFilePath, true);
  if (rc == fs::kNotRegularFile) return Refuse(m_workFilePath);
  if (rc != fs::kOk) return kReadFailed;
  // Another file put in its place meanwhile is not ours to take.
  if (work.Identity() != identity) return Refuse(m_workFilePath);
  return 0;
}

// The hand-off of a pass: the reader reads blocks in order into free slots, the
// transformers turn any block read into daily-log lines, and the writer records spans
// and appends the slots in the order they were read, then frees them.
struct CRequestLog::Pipe {
  enum State { kFree, kRead, kTransforming, kTransformed };
  struct Slot {
    BlockBuffer raw;
    std::string out;  // the block's lines as the daily log gets them (scratch past length)
    size_t length = 0;
    int64_t start = 0;  // where the block starts in the work file
    State state = kFree;
  };
  // Two a transformer, so each has its next block waiting while the writer drains.
  static constexpr int kSlots = 2 * kMaxTransformers;
  Slot slots[kSlots];
  std::mutex mutex;
  std::condition_variable changed;
  bool finished = false;  // the reader gives no more blocks
  int result = 0;         // the writer's failure, once it stopped

  void Set(Slot& slot, State state) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      slot.state = state;
    }
    changed.notify_all();
  }
  // The reader's next slot, once it is free again; null when the writer failed.
  Slot* Free(int index) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return slots[index].state == kFree || result != 0; });
    return result != 0 ? nullptr : &slots[index];
  }
  // A block read for a transformer; null once the reader finished and none is left.
  Slot* Take() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (result != 0) return nullptr;
      for (Slot& slot : slots)
        if (slot.state == kRead) {
          slot.state = kTransforming;
          return &slot;
        }
      if (finished) return nullptr;
      changed.wait(lock);
    }
  }
  // The writer's next slot; null once the reader finished and all is written.
  Slot* Next(int index) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return slots[index].state == kTransformed || (finished && slots[index].state == kFree); });
    return slots[index].state == kTransformed ? &slots[index] : nullptr;
  }
  void Done(Slot& slot, int failure) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      slot.state = kFree;
      if (failure != 0) result = failure;
    }
    changed.notify_all();
  }
  // Waits until every block given is written; false when the writer failed.
  bool Drain() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] {
      return result != 0 || std::all_of(std::begin(slots), std::end(slots), [](const Slot& s) { return s.state == kFree; });
    });
    return result == 0;
  }
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished = true;
    }
    changed.notify_all();
  }
  int Result() {
    std::lock_guard<std::mutex> lock(mutex);
    return result;
  }
};

void CRequestLog::TransformBlocks(Pipe& pipe) const {
  while (Pipe::Slot* slot = pipe.Take()) {
    size_t count = 0;
    slot->length = TransformInto(slot->raw.block, slot->out, 0, count);
    pipe.Set(*slot, Pipe::kTransformed);
  }
}

void CRequestLog::WriteBlocks(Pipe& pipe, const std::string& identity) {
  Progress span;
  bool recorded = false;  // a record of the span under way was written in this pass
  for (int index = 0;; index = (index + 1) % Pipe::kSlots) {
    Pipe::Slot* slot = pipe.Next(index);
    if (!slot) return;
    int failure = 0;
    if (slot->length > 0) {
      const std::string_view out(slot->out.data(), slot->length);
      const std::string day = GetTodayText();
      const std::string daily = DailyLogPath(m_logDir, day);
      if (!recorded || day != span.day || slot->start - span.done >= m_sizes.span) {
        span.identity = identity;
        span.done = slot->start;
        span.day = day;
        span.before = std::max<int64_t>(0, fs::FileSize(daily));
        span.library = m_librarySum;
        recorded = SaveProgress(span);
        // Without a record of the span, a kill during it would write lines twice.
        if (!recorded) {
          ReportNotWritten({m_progressPath});
          m_recordBlocked = fs::Present(m_progressPath) && !fs::IsFile(m_progressPath);
          failure = kAppendFailed;
        }
      }
      if (failure == 0 && !AppendDailyLogText(daily, out)) {
        // What did not land waits; the next pass settles the span first.
        ReportNotWritten({daily});
        failure = kAppendFailed;
      }
      if (failure == 0) m_appendFailing = false;
    }
    pipe.Done(*slot, failure);
    if (failure != 0) return;
  }
}

int CRequestLog::ProcessWorkFile(platform::StopToken* stop) {
  if (m_left.size >= 0) {
    if (int result = DeleteLeftWorkFile()) return result;
  }
  // No record can go where a folder or the like stands: nothing is read again until it
  // is gone (the failure was told).
  if (m_recordBlocked) {
    if (fs::Present(m_progressPath) && !fs::IsFile(m_progressPath)) return kAppendFailed;
    m_recordBlocked = false;
  }
  // Our own handle would count as an opener: the wait comes before the open.
  if (!WaitForWriters(stop)) return kStopped;
  fs::InFile work;
  int rc = work.Open(m_workFilePath, true);
  if (rc == fs::kNotRegularFile) return Refuse(m_workFilePath);
  if (rc != fs::kOk) return kReadFailed;
  m_workRefused = false;
  const std::string identity = work.Identity();
  int64_t done = 0;
  const Resume resume = std::exchange(m_resume, Resume{});
  if (resume.done >= 0 && resume.identity == identity && resume.done <= work.Size()) {
    // Left by this worker with everything before done landed: no settling needed.
    done = resume.done;
  } else {
    Progress span;
    if (LoadProgress(span) && span.identity == identity && span.done <= work.Size()) {
      if (int result = SettleSpan(work, span, done, stop)) return result;
    }
  }
  // Reading here, transforming in several threads, recording and appending in one more,
  // at once: transforming costs most.
  Pipe pipe;
  std::vector<std::thread> helpers;
  try {
    helpers.emplace_back([this, &pipe, &identity] { WriteBlocks(pipe, identity); });
    for (int i = 0, n = TransformerCount(); i < n; ++i) helpers.emplace_back([this, &pipe] { TransformBlocks(pipe); });
  } catch (const std::system_error&) {
    // No thread to be had now: nothing was read yet, and the file waits for a later pass.
    pipe.Finish();
    for (auto& t : helpers) t.join();
    return kReadFailed;
  }
  const int read = ReadBlocks(work, identity, done, pipe, stop);
  pipe.Finish();
  for (auto& t : helpers) t.join();
  // The pass's buffers went with it; what the threads freed goes back too.
  platform::process::ReleaseFreeMemory();
  if (int failure = pipe.Result()) return failure;
  // Every block read landed: the next pass goes on from there.
  if (read == kStopped || read == kHeld) m_resume = {identity, done};
  if (read != 0) return read;
  return DeleteWorkFile(identity, done);
}

int CRequestLog::DeleteWorkFile(const std::string& identity, int64_t size) {
  // The work file goes first: a progress file without one is stale and is removed
  // before the next hand-off.
  if (const fs::Result removed = fs::DeleteFile(m_workFilePath); !removed.Ok()) {
    // Every line landed; later passes try the delete again.
    if (!m_leftReported)
      Report(platform::eventlog::EventType::Warning, kEventRequestLogLeft, {m_workFilePath, removed.Text()});
    m_leftReported = true;
    m_left = {identity, size};
    return kWritten;
  }
  m_leftReported = false;
  // A progress file left behind is removed by the next pass, which finds no work file;
  // so are the temporaries of records cut short by a kill.
  (void)fs::DeleteFile(m_progressPath);
  fs::RemoveStaleTemps(m_progressPath);
  return kWritten;
}

int CRequestLog::DeleteLeftWorkFile() {
  const LeftWork left = std::exchange(m_left, LeftWork{});
  // Lines added since, or a writer that may still add some, need the whole pass; so
  // does another file in its place.
  if (fs::OtherOpeners(m_workFilePath) == fs::Openers::Some) return 0;
  fs::InFile work;
  if (work.Open(m_workFilePath, true) != fs::kOk || work.Identity() != left.identity || work.Size() != left.size)
    return 0;
  work.Close();
  return DeleteWorkFile(left.identity, left.size);
}

int CRequestLog::ReadBlocks(fs::InFile& work, const std::string& identity, int64_t& done, Pipe& pipe,
                            platform::StopToken* stop) {
  int settles = 0, index = 0;
  int64_t dropped = done;  // the cached pages before this were let go
  for (int round = 0;; ++round) {
    for (;;) {
      // Between blocks: what was read lands, the rest waits for the next pass.
      if (stop && stop->StopRequested()) return pipe.Drain() ? kStopped : 0;
      Pipe::Slot* slot = pipe.Free(index);
      if (!slot) return 0;  // the writer failed; it tells why
      bool atEnd = false, tooLong = false;
      if (ReadBlock(work, done, atEnd, m_sizes.block, slot->raw, tooLong) != fs::kOk) return kReadFailed;
      if (tooLong) {
        // Set aside, never held whole; the file goes on after its end.
        ReportLongLine(m_workFilePath, identity, done);
        int64_t next = done;
        if (const int rc = SkipLine(work, done, m_sizes.block, slot->raw, next, atEnd, stop); rc != fs::kOk)
          return rc == kSkipStopped ? kStopped : kReadFailed;
        done = next;
        if (atEnd) break;
        continue;
      }
      const std::string_view block = slot->raw.block;
      if (block.empty()) break;
      if (const int64_t at = LongLineIn(block); at >= 0) ReportLongLine(m_workFilePath, identity, done + at);
      // A last line without its end may be a write still in progress.
      if (atEnd && block.back() != '\n' && settles < kSettleReads) {
        ++settles;
        const int64_t size = work.Size();
        work.Close();
        if (!platform::clock::Sleep(kGraceMs, stop)) return kStopped;
        if (int result = Reopen(work, identity)) return result;
        if (work.Size() > size) continue;
      }
      slot->start = done;
      pipe.Set(*slot, Pipe::kRead);
      index = (index + 1) % Pipe::kSlots;
      done += static_cast<int64_t>(block.size());
      if (done - dropped >= m_sizes.drop) {
        // Only advice: where it is not taken, the pages go with the file.
        (void)work.DropCached(dropped, done - dropped);
        dropped = done;
      }
      if (atEnd) break;
    }
    // An open that was half done at the rename may only now show; late lines are looked
    // for again, also where the file system cannot tell about open writers, once what
    // was read has landed, as the file goes right after.
    if (!pipe.Drain()) return 0;
    work.Close();
    if (!WaitForWriters(stop)) return kStopped;
    // A writer that still adds after the wait keeps the file: what grew is read first,
    // and while it goes on growing, the file waits for a later pass. One that only holds
    // it open (any account can) holds nothing up once every byte has landed.
    const bool held = fs::OtherOpeners(m_workFilePath) == fs::Openers::Some;
    if (int result = Reopen(work, identity)) return result;
    const bool grew = work.Size() > done;
    if (grew && !held && round + 1 < kMaxRounds) continue;
    if (grew) {
      work.Close();
      return kHeld;
    }
    break;
  }
  work.Close();
  return 0;
}

int CRequestLog::ProcessPass(platform::StopToken* stop) {
  if (m_loadStopped) return kStopped;
  if (fs::Present(m_workFilePath)) return ProcessWorkFile(stop);
  m_workRefused = false;
  m_resume = {};
  // No work file: a progress file left behind belongs to none.
  if (fs::Present(m_progressPath)) (void)fs::DeleteFile(m_progressPath);  // tried again next pass
  if (!fs::Present(m_requestLogPath)) {
    m_requestRefused = false;
    m_smallLook = {};
    return kIdle;
  }

  fs::InFile request;
  fs::Result rc = request.Open(m_requestLogPath, true);
  if (rc == fs::kNotRegularFile) return Refuse(m_requestLogPath);
  if (rc == fs::kFileNotFound) return kIdle;  // gone since the look
  if (!rc.Ok()) {
    // Told once, as a daily log that cannot be written; the file is tried again.
    ReportNotWritten({m_requestLogPath, rc.Text()});
    return kReadFailed;
  }
  m_requestRefused = false;
  request.Close();
  if (!platform::clock::Sleep(kSettleWaitMs, stop)) return kStopped;
  // A batch too small to write stays where it is, so the lines that follow join it in
  // the order they were written.
  rc = request.Open(m_requestLogPath, true);
  if (rc == fs::kNotRegularFile) return Refuse(m_requestLogPath);
  if (!rc.Ok()) return kHandOffFailed;
  if (const int small = IsSmallBatch(request, stop); small != 0) return small > 0 ? kLeftInPlace : kStopped;
  request.Close();
  if (fs::Rename(m_requestLogPath, m_workFilePath) != fs::kOk) return kHandOffFailed;
  // Stopped now, the work file waits for the next start. Whatever was renamed is opened
  // without following a link.
  if (!platform::clock::Sleep(kGraceMs, stop)) return kStopped;
  return ProcessWorkFile(stop);
}
