/*
 * Shows one daily log file in a modal viewer: a list of day files, the chosen day's lines split
 * into type tabs, and a paged entry list that a keyword can narrow. A timer started at
 * initialisation calls LoadDays, which lists the log folder, picks the day from the context or
 * today's date, then calls CountByType and ShowPage. CountByType reads the whole file into
 * m_strText once and keeps each non-empty line only as an offset and length, first in
 * m_arrLines[0] and then in the array of its tab; ShowPage parses only the lines of one page.
 * Choosing, deleting or reloading a day goes back through the same timer or the same two calls.
 * The chosen file and day are stored in the dialog's own copy of the context, which LoadDays reads
 * on a reload.
 */
#include "panel/dialog_log_show.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "common/daily_log.h"
#include "common/date_text.h"
#include "platform/gbk.h"
#include "common/log_files.h"
#include "common/op_log.h"
#include "common/qor_file.h"
#include "common/system_info.h"
#include "common/text_file.h"
#include "platform/ui/ui_hooks.h"
#include "platform/fs.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/host.h"
#include "platform/ui/list_model.h"
#include "platform/ui/resource_set.h"
#include "resources/panel_ids.h"
#include "resources/panel_log_ids.h"

namespace fs = platform::fs;
using namespace res::panel;

namespace {

// Timer id shared by initialisation, reload and deletion: each of them arms it, and LoadDays kills
// it, so each arming runs one load.
constexpr int kLoadTimer = 1;
// Base window caption; SetBusyText appends a progress note in parentheses and puts the bare
// caption back when the note is empty.
constexpr const char* kCaption = "详细日志管理器 - Qor·网站访问控制系统";
// Byte limit handed to gbk::CutBytes for the day text and file name that OnShowDayLog reads back
// from the day list.
constexpr size_t kTextLimit = 259;

// Column positions of the day list; the path column is created with width 0, so it holds each
// row's file name without showing it.
constexpr int kDayColId = 0, kDayColTime = 1, kDayColPath = 2;
// Entry list columns in the order OnInitDialog creates them; ShowPage fills them and OnShowDetail
// reads a row back by the same indices.
constexpr int kColNumber = 0, kColTime = 1, kColType = 2, kColOperation = 3, kColAddress = 4, kColDetail = 5;

// The type tabs in the order they stand: name, caption with the tab's line count, and
// the daily-log group whose lines the tab shows (the first tab shows every line). The
// tabs show 代理 before 时间, the markers are tested the other way round.
constexpr int kEveryLine = -1;
struct TypeTab {
  const char* name;
  const char* caption;
  // Group number as DailyLogLineGroup returns it, or kEveryLine for the tab that is filled with
  // every line instead of by group.
  int group;
};
constexpr TypeTab kTypeTabs[] = {
    {"所有", "总数(%d)", kEveryLine}, {"区域", "区域(%d)", 0},       {"IP", "IP(%d)", 1},
    {"URL", "URL(%d)", 2},           {"蜘蛛", "蜘蛛(%d)", 3},       {"代理", "代理(%d)", 5},
    {"时间", "时间(%d)", 4},         {"来路", "来路(%d)", 6},       {"浏览器", "浏览器(%d)", 7},
    {"OS", "OS(%d)", 8},             {"其他", "其 他(%d)", kDailyLogGroupOther}};
// Ties the table to the number of line arrays the class holds, so a tab added here without growing
// kTabCount does not compile.
static_assert(std::size(kTypeTabs) == CDialogLogShow::kTabCount);
constexpr int kOtherTab = CDialogLogShow::kTabCount - 1;
// The last tab is the catch-all: TabOfGroup falls back to it for any group no other entry names.
static_assert(kTypeTabs[kOtherTab].group == kDailyLogGroupOther);

// The tab of a line's group.
int TabOfGroup(int group) {
  // Starts at 1 because tab 0 holds every line and is filled separately. Example: group 5 matches
  // the 代理 entry at index 5 and group 4 the 时间 entry at index 6; a group no entry lists ends at
  // kOtherTab through the fall-back below.
  for (int tab = 1; tab < CDialogLogShow::kTabCount; ++tab)
    if (kTypeTabs[tab].group == group) return tab;
  return kOtherTab;
}

// Formats one int through a 256-byte buffer, so a longer result is cut; used for row numbers and
// tab captions.
std::string Format(const char* format, int a) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a);
  return buf;
}

}  // namespace

// Wires every control and menu command to its handler. A day row loads on a single click as well
// as on a double click. A right click on the entry list refreshes the controls from the members
// before its menu opens, and focusing the list repaints it.
CDialogLogShow::CDialogLogShow(const LogContext& context) : ui::Dialog(kDlgLogShow), m_context(context) {
  On(kIdcShowDays, ui::Notify::Clicked, [this](ui::Event&) { OnShowDayLog(); });
  On(kIdcShowDays, ui::Notify::DoubleClicked, [this](ui::Event&) { OnShowDayLog(); });
  On(kIdcShowDays, ui::Notify::RightClicked, [this](ui::Event&) { ShowPopup(kMenuLogDays); });
  OnCommand(kCmdShowDayLog, [this] { OnShowDayLog(); });
  OnCommand(kCmdShowDeleteDay, [this] { OnDeleteDayLog(); });
  OnCommand(kCmdShowOpenRecord, [this] { OnOpenLogFolder(); });
  OnCommand(kCmdShowOpenFolder, [this] { OnOpenLogFolder(); });
  OnCommand(kCmdShowReload, [this] { OnReload(); });
  On(kIdcShowEntries, ui::Notify::DoubleClicked, [this](ui::Event&) { OnShowDetail(); });
  OnCommand(kCmdShowDetail, [this] { OnShowDetail(); });
  On(kIdcShowEntries, ui::Notify::RightClicked, [this](ui::Event&) {
    UpdateData(false);
    ShowPopup(kMenuLogEntries);
  });
  On(kIdcShowEntries, ui::Notify::SetFocus, [this](ui::Event&) { RedrawEntryList(); });
  On(kIdcShowEntries, ui::Notify::Clicked, [](ui::Event& ev) { ev.result = 0; });
  On(kIdcShowTabs, ui::Notify::Clicked, [](ui::Event& ev) { ev.result = 0; });
  On(kIdcShowTabs, ui::Notify::SelChanging, [](ui::Event& ev) { ev.result = 0; });
  On(kIdcShowTabs, ui::Notify::SelChanged, [this](ui::Event& ev) { OnTabChange(ev); });
  OnCommand(kIdcShowSearch, [this] { OnSearch(); });
  On(kIdcShowKeyword, ui::Notify::Changed, [this](ui::Event&) { OnSearch(); });
  OnCommand(kIdcShowFirst, [this] { OnFirstPage(); });
  OnCommand(kIdcShowPrev, [this] { OnPrevPage(); });
  OnCommand(kIdcShowNext, [this] { OnNextPage(); });
  OnCommand(kIdcShowLast, [this] { OnLastPage(); });
}

// Every day path is this folder, under the module directory, plus a file name from the day list.
std::string CDialogLogShow::LogFolder() const { return GetModuleDir() + "log/"; }

// An index outside 0 to kTabCount-1 maps to the last tab, so callers never read past the array;
// for example -1 gives the 其他 lines.
const std::vector<CDialogLogShow::LineRef>& CDialogLogShow::Refs(int tab) const {
  return m_arrLines[tab >= 0 && tab < kTabCount ? tab : kTabCount - 1];
}

size_t CDialogLogShow::LineCount(int tab) const { return Refs(tab).size(); }

std::string CDialogLogShow::Line(int tab, size_t index) const {
  const auto& refs = Refs(tab);
  // Copies the line out of m_strText; an index past the end of the tab gives an empty string.
  return index < refs.size() ? std::string(View(refs[index])) : std::string();
}

// UpdateData(true) reads the keyword box into m_strKeyword and UpdateData(false) writes it back;
// the other four calls only bind controls to their members.
void CDialogLogShow::DoDataExchange(ui::DataExchange& dx) {
  dx.Control(kIdcShowDays, m_listDays);
  dx.Control(kIdcShowEntries, m_listEntries);
  dx.Control(kIdcShowTabs, m_tabTypes);
  dx.Control(kIdcShowSearch, m_btnSearch);
  dx.Text(kIdcShowKeyword, m_strKeyword);
}

// Creates the list columns and tabs but leaves the loading to the timer, so the dialog appears
// before the file is read.
bool CDialogLogShow::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  m_listDays.InsertColumn(kDayColId, "ID", ui::Align::Right, 28);
  m_listDays.InsertColumn(kDayColTime, "时间", ui::Align::Left, 120);
  m_listDays.InsertColumn(kDayColPath, "路径", ui::Align::Left, 0);
  m_listDays.SetExtendedStyle(0x1A1);
  // Wide enough for a six-digit number beside the row's check box.
  m_listEntries.InsertColumn(kColNumber, "序号", ui::Align::Right, 65);
  m_listEntries.InsertColumn(kColTime, "时间", ui::Align::Left, 130);
  m_listEntries.InsertColumn(kColType, "类型", ui::Align::Left, 50);
  m_listEntries.InsertColumn(kColOperation, "操作", ui::Align::Left, 60);
  m_listEntries.InsertColumn(kColAddress, "IP", ui::Align::Left, 190);
  m_listEntries.InsertColumn(kColDetail, "详细", ui::Align::Left, 120);
  m_listEntries.SetExtendedStyle(0x1A5);
  SetItemFont(kIdcShowDays, m_context.viewerFont);
  SetIcon(kIconProgram);
  for (int i = 0; i < kTabCount; ++i) m_tabTypes.InsertItem(i, kTypeTabs[i].name);
  // OnSize lays out controls only once this is set, so a size event before this point moves
  // nothing.
  m_bInitialized = true;
  // After 100 ms OnTimer runs LoadDays.
  SetTimer(kLoadTimer, 100);
  return true;
}

void CDialogLogShow::OnTimer(int id) {
  // Timers other than the load timer go to the base class.
  if (id != kLoadTimer) {
    ui::Dialog::OnTimer(id);
    return;
  }
  LoadDays();
}

void CDialogLogShow::SetBusyText(const std::string& text) {
  // An empty text gives the bare caption; a text such as 正在解析 gives kCaption followed by (正在解析).
  SetWindowText(text.empty() ? std::string(kCaption) : std::string(kCaption) + "(" + text + ")");
}

void CDialogLogShow::LoadDays() {
  SetItemText(kIdcShowStatus, "请稍后...");
  SetBusyText("正在解析日志，请稍后...");
  // Killed first, so one arming of the timer runs exactly one load even when the load takes longer
  // than the period.
  KillTimer(kLoadTimer);

  // Every load restarts on the first tab, first page and no chosen day before the folder is read.
  m_tabTypes.SetCurSel(0);
  m_nTab = 0;
  m_nScan = 0;
  m_strDay.clear();
  m_nCurPage = 1;
  m_listFileNames.clear();
  m_listDays.DeleteAllItems();

  const std::string folder = LogFolder();
  ListLogFiles(m_listFileNames, folder, "log");
  // Rows are inserted at the top, so the last name in the sorted order ends up in the first row.
  SortLogFileList(m_listFileNames);

  std::string chosenName, lastName;
  bool chosen = false;
  // Counts rows in insertion order, so the top row carries the highest number.
  int number = 1;
  const std::string today = GetTodayShortText();
  for (const std::string& fileName : m_listFileNames) {
    const std::string name = gbk::ToLower(fileName);
    // Only names that, lower-cased, start with qor2 and contain .log and a dash are day logs.
    // Removing qor and .log leaves the date part, which NormalizeDateText turns into the shown
    // day.
    if (!gbk::StartsWith(name, "qor2") || !gbk::Contains(name, ".log") || !gbk::Contains(name, "-")) continue;
    // Set before the day text is checked, so it is the last name passing the name test, and it is
    // the fall-back file when no day is chosen.
    lastName = fileName;
    std::string day = name;
    gbk::ReplaceAll(day, "qor", "");
    gbk::ReplaceAll(day, ".log", "");
    day = NormalizeDateText(day);
    // A day text with no dash or of three bytes or fewer gets no row.
    if (!gbk::Contains(day, "-") || day.size() <= 3) continue;
    m_listDays.InsertItem(0, Format("%d", number));
    m_listDays.SetItemText(0, kDayColTime, day);
    // The name as the folder holds it: on a case-sensitive file system the lower-cased
    // name would not open the file.
    m_listDays.SetItemText(0, kDayColPath, fileName);
    ++number;
    // A remembered day wins; without one the file whose day equals today's short text is chosen.
    // When several rows match, the last one in list order is kept.
    if (m_context.logDate.empty() ? day == today : day == m_context.logDate) {
      chosen = true;
      m_strDay = day;
      chosenName = fileName;
    }
  }
  // Nothing matched: the last qualifying name is shown, with its day derived in the same way.
  if (!chosen && !lastName.empty()) {
    chosenName = lastName;
    std::string day = gbk::ToLower(lastName);
    gbk::ReplaceAll(day, "qor", "");
    gbk::ReplaceAll(day, ".log", "");
    m_strDay = NormalizeDateText(day);
  }

  SetItemText(kIdcShowDaysCaption, Format("总日志数[%d]天", m_listDays.GetItemCount()));
  // A remembered file path longer than two bytes overrides the chosen name; otherwise the path is
  // the folder plus that name, which is the folder alone when no name qualified.
  m_strFilePath = m_context.logFile.size() > 2 ? m_context.logFile : folder + chosenName;

  // With no day rows the line arrays, matches and text are emptied, so no earlier file's lines
  // stay behind, and no page is shown.
  if (m_listDays.GetItemCount() == 0) {
    m_listEntries.DeleteAllItems();
    for (auto& lines : m_arrLines) lines.clear();
    m_arrMatches.clear();
    m_strText.clear();
    SetItemText(kIdcShowStatus, "完毕.");
    SetItemText(kIdcShowEntriesCaption, "暂无日志.");
    SetBusyText("");
    return;
  }
  CountByType();
  ShowPage(m_nCurPage);
  SetItemText(kIdcShowStatus, "处理完毕.");
  SetBusyText("");
}

// Rebuilds m_strText and every tab array from the file at m_strFilePath. Each LineRef is an offset
// and length into m_strText, so the text must stay unchanged while the arrays are in use, and both
// are cleared together first.
void CDialogLogShow::CountByType() {
  for (auto& lines : m_arrLines) lines.clear();
  m_arrMatches.clear();
  m_strText.clear();
  SetBusyText("分析中,请稍后...");
  // The file in one piece, then its non-empty lines as places in it; a file that
  // cannot be read gives no lines.
  fs::InFile file;
  if (file.Open(m_strFilePath) == fs::kOk) {
    // Reserves the file's size up front; a negative size reserves nothing.
    m_strText.reserve(static_cast<size_t>(std::max<int64_t>(0, file.Size())));
    char buf[65536];
    int64_t got = 0;
    while ((got = file.Read(buf, sizeof buf)) > 0) m_strText.append(buf, static_cast<size_t>(got));
    // A read error drops what was read, which leaves an empty text and so no lines.
    if (got < 0) m_strText.clear();
  }
  // Counted first, so that every array is allocated once at its size.
  size_t lines = 0;
  for (const char* p = m_strText.data(); (p = static_cast<const char*>(std::memchr(
                                             p, '\n', m_strText.size() - static_cast<size_t>(p - m_strText.data()))));
       ++p)
    ++lines;
  // Newline bytes counted by memchr, plus one for a last line without a newline.
  m_arrLines[0].reserve(lines + 1);
  size_t pos = 0;
  while (pos < m_strText.size()) {
    size_t nl = m_strText.find('\n', pos);
    size_t end = nl == std::string::npos ? m_strText.size() : nl;
    size_t len = end - pos;
    // A CRLF ending is trimmed and an empty line is left out. Example: the text a\r\n\r\nb gives
    // two refs, {0,1} and {5,1}; the middle line trims to length 0.
    if (len > 0 && m_strText[end - 1] == '\r') --len;
    if (len > 0) m_arrLines[0].push_back({pos, len});
    pos = end + 1;
  }
  // Each line's tab is found once and kept in one byte per line, so the counts can size every
  // array before the copy pass.
  std::vector<unsigned char> tabs(m_arrLines[0].size());
  size_t counts[kTabCount] = {};
  for (size_t i = 0; i < tabs.size(); ++i) {
    tabs[i] = static_cast<unsigned char>(TabOfGroup(DailyLogLineGroup(View(m_arrLines[0][i]))));
    ++counts[tabs[i]];
  }
  for (int t = 1; t < kTabCount; ++t) m_arrLines[t].reserve(counts[t]);
  // Lines keep their file order inside every tab.
  for (size_t i = 0; i < tabs.size(); ++i) m_arrLines[tabs[i]].push_back(m_arrLines[0][i]);
  for (int i = 0; i < kTabCount; ++i)
    m_tabTypes.SetItemText(i, Format(kTypeTabs[i].caption, static_cast<int>(m_arrLines[i].size())));
  SetBusyText("");
}

// Fills the entry list with one page of the current tab, or of its keyword matches. Page 0 or 1
// starts over at page 1, finds the matches again and recomputes the page count; a later page only
// moves the start index.
void CDialogLogShow::ShowPage(int page) {
  m_listEntries.DeleteAllItems();
  // A file that has gone since the load leaves the list empty and the page buttons as they were.
  if (!fs::IsFile(m_strFilePath)) {
    SetItemText(kIdcShowEntriesCaption, "所选日志文件不存在！");
    ShowMessageBox("日志[" + m_strFilePath + "]不存在！", "日志不存在", kMbIconWarning);
    return;
  }
  // Every control whose id lies from kIdcShowFirst to kIdcShowLast is disabled while the page
  // fills, so no page button can start another page before this one is done.
  for (int id = kIdcShowFirst; id <= kIdcShowLast; ++id) EnableItem(id, false);
  SetBusyText("检索中,请稍后..");

  // With a keyword the pages are cut from the tab's matching lines, found once when
  // the first page is shown, so that each hit is on one page only.
  if (page <= 1) FindMatches();
  const std::vector<LineRef>& lines = m_strKeyword.empty() ? Refs(m_nTab) : m_arrMatches;
  const size_t n = lines.size();
  if (page <= 1) {
    m_nScan = 0;
    m_nCurPage = 1;
    // Ceiling division: 2·kPageSize+1 lines give 3 pages, and 0 lines give 0 pages.
    m_nPageCount = static_cast<int>(n / kPageSize + (n % kPageSize ? 1 : 0));
  } else {
    // Start of the requested page in the chosen list; GoToPage has already set m_nCurPage to it.
    m_nScan = static_cast<size_t>(page - 1) * kPageSize;
  }

  int rows = 0;
  std::string line;
  // A line the parser marks as not shown takes no row; the loop stops after kPageSize rows or at
  // the end of the list.
  for (; m_nScan < n && rows < kPageSize; ++m_nScan) {
    line.assign(View(lines[m_nScan]));
    const DailyLogLine parsed = ParseDailyLogLine(line);
    if (!parsed.shown) continue;
    // Row numbers follow page position: the third row of page 2 shows kPageSize+3.
    const int row = m_listEntries.InsertItem(rows, Format("%d", (m_nCurPage - 1) * kPageSize + rows + 1));
    m_listEntries.SetItemText(row, kColTime, parsed.time);
    m_listEntries.SetItemText(row, kColType, parsed.type);
    m_listEntries.SetItemText(row, kColOperation, parsed.operation);
    m_listEntries.SetItemText(row, kColAddress, parsed.address);
    m_listEntries.SetItemText(row, kColDetail, parsed.detail);
    ++rows;
  }

  SetBusyText("");
  SetItemText(kIdcShowStatus, "处理完毕.");
  // Counts every line of the file (tab 0), whichever tab is shown; the status total uses n instead
  // when a keyword narrows the list.
  const int all = static_cast<int>(m_arrLines[0].size());
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%s 的日志条数 %d,符合条件数:%d", m_strFilePath.c_str(), all, rows);
  SetItemText(kIdcShowEntriesCaption, buf);
  const int first = (m_nCurPage - 1) * kPageSize;
  std::snprintf(buf, sizeof buf, "页码:%d/%d。显示第%d-%d条,总%d条.", m_nCurPage, m_nPageCount, first + 1,
                first + rows, m_strKeyword.empty() ? all : static_cast<int>(n));
  SetItemText(kIdcShowStatus, buf);
  for (int id = kIdcShowFirst; id <= kIdcShowLast; ++id) EnableItem(id, true);
  // Remembered so that GoToPage does not redraw the page already on screen.
  m_nPageShown = page <= 1 ? 1 : page;
  UpdateData(false);
}

// The keyword is already lower-cased by OnSearch and each line is lower-cased before the test, so
// matching ignores case; matches keep the tab's order.
void CDialogLogShow::FindMatches() {
  m_arrMatches.clear();
  if (m_strKeyword.empty()) return;
  for (const LineRef& ref : Refs(m_nTab))
    if (gbk::Contains(gbk::ToLower(std::string(View(ref))), m_strKeyword)) m_arrMatches.push_back(ref);
}

// Only a different page is drawn, so pressing first on page 1 does nothing.
void CDialogLogShow::GoToPage(int page) {
  m_nCurPage = page;
  if (m_nCurPage != m_nPageShown) ShowPage(m_nCurPage);
}

void CDialogLogShow::OnFirstPage() { GoToPage(1); }
// Never below page 1.
void CDialogLogShow::OnPrevPage() { GoToPage(std::max(1, m_nCurPage - 1)); }
// Never beyond the last page, and never to a page 0 when the tab is empty.
void CDialogLogShow::OnNextPage() { GoToPage(m_nCurPage < m_nPageCount ? m_nCurPage + 1 : m_nCurPage); }
// An empty list has a page count of 0, so this goes to page 1 rather than page 0.
void CDialogLogShow::OnLastPage() { GoToPage(std::max(1, m_nPageCount)); }

void CDialogLogShow::OnSearch() {
  // The box lower-cases what is typed as it comes, so the keyword written back by the
  // page is the box's own text and the caret stays where the user left it.
  UpdateData(true);
  m_strKeyword = gbk::ToLower(m_strKeyword);
  // Each keystroke restarts at page 1, which also finds the matches again.
  ShowPage(1);
}

void CDialogLogShow::OnTabChange(ui::Event& ev) {
  m_nTab = m_tabTypes.GetCurSel();
  // Page 0 is handled as the first page, so the matches are found again in the new tab.
  ShowPage(0);
  ev.result = 0;
}

// Loads the selected day: its day text and file name come back from the hidden columns and are
// stored in the context for a later reload, and the view restarts on the first tab and page.
void CDialogLogShow::OnShowDayLog() {
  if (m_listDays.GetItemCount() == 0) return;
  const int row = m_listDays.GetFirstSelected();
  if (row < 0) return;
  m_strDay = gbk::CutBytes(m_listDays.GetItemText(row, kDayColTime), kTextLimit);
  m_strFilePath = LogFolder() + gbk::CutBytes(m_listDays.GetItemText(row, kDayColPath), kTextLimit);
  // Stored so that LoadDays, run again by a reload, picks this file and day.
  m_context.logFile = m_strFilePath;
  m_context.logDate = m_strDay;
  m_nCurPage = 1;
  m_tabTypes.SetCurSel(0);
  m_nTab = 0;
  CountByType();
  ShowPage(1);
}

// Deletes the file currently shown, which need not be the selected row; declining only repaints
// the list.
void CDialogLogShow::OnDeleteDayLog() {
  if (m_listDays.GetItemCount() == 0) return;
  if (ShowMessageBox("确定要删除[" + m_strFilePath + "]的所有日志吗？删除后将不可恢复！", "Qor",
                     kMbYesNo | kMbIconQuestion) != kIdYes) {
    RedrawEntryList();
    return;
  }
  const std::string path = m_strFilePath;
  // Only a deletion that happened goes into the operation log.
  if (CQorFile().DeleteFile(path)) WriteOpLog("[删除]删除日志：" + path, m_context.config);
  // A remembered day that named this file would only come back as missing.
  if (m_context.logFile == path) {
    m_context.logFile.clear();
    m_context.logDate.clear();
  }
  m_strFilePath.clear();
  // With the path cleared, the timer runs LoadDays after 10 ms, which rebuilds the day list from
  // the folder.
  SetTimer(kLoadTimer, 10);
}

void CDialogLogShow::OnOpenLogFolder() {
  // The desktop has no "select this file"; the folder that holds it is opened.
  const size_t slash = gbk::RFind(m_strFilePath, '/');
  // With no slash in the path the log folder is opened; otherwise the path up to and including its
  // last slash.
  ui::ShellOpen(slash == gbk::npos ? LogFolder() : m_strFilePath.substr(0, slash + 1), "", "open", true);
}

// Goes through the same timer as the first load, so LoadDays picks the remembered day again.
void CDialogLogShow::OnReload() { SetTimer(kLoadTimer, 100); }

// Rebuilds the selected row from its cells, each cut by gbk::CutBytes to its own byte limit except
// the detail column, and shows it in a message box. The address column appears under 详细 and the
// detail column under 备注.
void CDialogLogShow::OnShowDetail() {
  const int row = m_listEntries.GetFirstSelected();
  if (row < 0) return;
  const std::string number = gbk::CutBytes(m_listEntries.GetItemText(row, kColNumber), 9);
  const std::string time = gbk::CutBytes(m_listEntries.GetItemText(row, kColTime), 29);
  const std::string type = gbk::CutBytes(m_listEntries.GetItemText(row, kColType), 29);
  const std::string operation = gbk::CutBytes(m_listEntries.GetItemText(row, kColOperation), 29);
  const std::string address = gbk::CutBytes(m_listEntries.GetItemText(row, kColAddress), 999);
  const std::string detail = m_listEntries.GetItemText(row, kColDetail);
  ShowMessageBox("序号:" + number + "\n\n时间:" + time + "\n\n类型:" + type + "\n\n操作:" + operation +
                     "\n\n详细:" + address + "\n\n备注:" + detail,
                 "Qor详细日志(摁下Ctrl+C可复制文字内容)", kMbIconInformation);
  RedrawEntryList();
}

// Repaints the entry list after a menu or message box has covered it.
void CDialogLogShow::RedrawEntryList() { InvalidateItem(kIdcShowEntries, true); }

// Shows the first submenu of the menu resource at the cursor; if the menu or its submenu cannot be
// loaded, nothing is shown.
void CDialogLogShow::ShowPopup(int menuId) {
  const ui::Menu* menu = ui::LoadMenu(menuId);
  const ui::MenuItem* popup = menu ? menu->SubMenu(0) : nullptr;
  if (popup) ui::TrackPopupMenu(*popup, ui::CursorPos(), this);
}

// Enter opens the item of whichever list has focus and is consumed even when neither list has it.
// PageUp or Left and PageDown or Right turn pages from any control.
bool CDialogLogShow::PreTranslateKey(const ui::KeyEvent& key) {
  switch (key.key) {
    case ui::Key::Enter:
      if (key.focusId == kIdcShowDays) OnShowDayLog();
      else if (key.focusId == kIdcShowEntries) OnShowDetail();
      return true;
    case ui::Key::PageUp:
    case ui::Key::Left:
      OnPrevPage();
      return true;
    case ui::Key::PageDown:
    case ui::Key::Right:
      OnNextPage();
      return true;
    default:
      return ui::Dialog::PreTranslateKey(key);
  }
}

ui::Cursor CDialogLogShow::OnSetCursor(int id) {
  // Hand cursor over the page buttons, the default elsewhere.
  return id >= kIdcShowFirst && id <= kIdcShowLast ? ui::Cursor::Hand : ui::Cursor::Default;
}

// Keeps the lists stretched to the window and the status line and buttons in a band at its bottom.
void CDialogLogShow::OnSize(int w, int h) {
  ui::Dialog::OnSize(w, h);
  if (IsMinimized() || !m_bInitialized) return;
  ui::Rect r = ItemRect(kIdcShowDays);
  r.bottom = h - 30;
  MoveItem(kIdcShowDays, r);
  const int room = w - 700;
  // The room left beside a 700-px fixed part decides the detail column's width. Below 350 (w under
  // 1050) it is 300; above, it is w-900, so w 1300 gives 400. At exactly 350 the widths stay as
  // they are.
  if (room < 350) {
    m_listEntries.SetColumnWidth(kColAddress, 150);
    m_listEntries.SetColumnWidth(kColDetail, 300);
  } else if (room > 350) {
    m_listEntries.SetColumnWidth(kColAddress, 150);
    m_listEntries.SetColumnWidth(kColDetail, w - 900);
  }
  for (int id : {kIdcShowTabs, kIdcShowEntries}) {
    r = ItemRect(id);
    r.right = w - 10;
    r.bottom = h - 30;
    MoveItem(id, r);
  }
  for (int id : {kIdcShowStatus, kIdcShowKeywordLabel, kIdcShowFirst, kIdcShowPrev, kIdcShowNext, kIdcShowLast}) {
    r = ItemRect(id);
    r.top = h - 20;
    r.bottom = h - 5;
    MoveItem(id, r);
  }
  for (int id : {kIdcShowKeyword, kIdcShowSearch}) {
    r = ItemRect(id);
    r.top = h - 25;
    r.bottom = h - 3;
    MoveItem(id, r);
  }
}
