/*
 * Settings page for logging: it loads the log switch and the deletion days from the config, lists
 * recent daily log files with their line counts, and opens, deletes or clears them. A timer
 * started at initialisation calls IndexLogFiles, so the list fills after the page appears; saving
 * arms it again only when the shown-days box changed. Opening a row copies its path and date into
 * m_context and runs CDialogLogShow modally on that context, so the viewer opens on that day. A
 * deletion is written to the operation log only when the file was removed.
 */
#include "panel/prop_dlg_log.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/config.h"
#include "common/date_text.h"
#include "platform/gbk.h"
#include "common/op_log.h"
#include "common/system_info.h"
#include "common/text_file.h"
#include "platform/ui/ui_hooks.h"
#include "panel/dialog_log_show.h"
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

constexpr int kIndexTimer = 1;
constexpr int kColNumber = 0, kColDate = 1, kColCount = 2, kColPath = 3;
// The remembered texts travel through fixed buffers of 260 bytes.
constexpr size_t kPathLimit = 259;
// Title of this page's message boxes.
constexpr const char* kAppName = "QorIP";

// Formats through a 256-byte buffer, so longer output is cut.
std::string Format(const char* format, int a) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a);
  return buf;
}

std::string Format(const char* format, int a, int b) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// Age in whole days of a date text into age; false when the text is no valid date.
// A day after today has a negative age.
bool AgeInDays(const std::string& date, long& age) {
  // DateTextToDays reports a bad date by throwing; any std::exception becomes false, so one bad
  // file name skips only that file.
  try {
    age = DateTextToDays(date);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// Buttons and their menu items share handlers: refresh and open-folder each answer two ids.
CPropDlgLog::CPropDlgLog(const LogContext& context) : ui::Dialog(kDlgLogPage), m_context(context) {
  OnCommand(kIdcLogSave, [this] { OnSave(); });
  OnCommand(kIdcLogShowDetail, [this] { OnShowDetail(); });
  OnCommand(kIdcLogRefresh, [this] { OnRefresh(); });
  OnCommand(kCmdLogRefresh, [this] { OnRefresh(); });
  OnCommand(kIdcLogOpenFolder, [this] { OnOpenLogFolder(); });
  OnCommand(kCmdLogOpenFolder, [this] { OnOpenLogFolder(); });
  On(kIdcLogList, ui::Notify::RightClicked, [this](ui::Event& ev) { OnRClickList(ev); });
  On(kIdcLogList, ui::Notify::DoubleClicked, [this](ui::Event& ev) { OnDblClkList(ev); });
  OnCommand(kCmdLogViewDetail, [this] { OnViewDetail(); });
  OnCommand(kCmdLogDeleteDay, [this] { OnDeleteDayLog(); });
  OnCommand(kCmdLogClear, [this] { OnClearLogs(); });
  // The check box takes effect only through "保存".
  for (int id : {int(kIdOk), kIdcLogOn, kCmdLogNoop1, kCmdLogNoop2}) OnCommand(id, [] {});
}

std::string CPropDlgLog::LogFolder() { return GetModuleDir() + "log/"; }

// The show-days box is bound as text and read with atoi in IndexLogFiles; the log switch is a
// check box.
void CPropDlgLog::DoDataExchange(ui::DataExchange& dx) {
  dx.Control(kIdcLogList, m_listLogs);
  dx.Text(kIdcLogDelDays, m_strDelDays);
  dx.Check(kIdcLogOn, m_bLogOn);
  dx.Text(kIdcLogShowDays, m_strShowDays);
  dx.Control(kIdcLogSave, m_btnSave);
  dx.Control(kIdcLogShowDetail, m_btnShowDetail);
  dx.Control(kIdcLogRefresh, m_btnRefresh);
  dx.Control(kIdcLogOpenFolder, m_btnOpenFolder);
}

bool CPropDlgLog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  m_listLogs.InsertColumn(kColNumber, "序号", ui::Align::Left, 56);
  m_listLogs.InsertColumn(kColDate, "日期", ui::Align::Left, 400);
  m_listLogs.InsertColumn(kColCount, "条数", ui::Align::Left, 90);
  m_listLogs.InsertColumn(kColPath, "路径", ui::Align::Left, 0);
  m_listLogs.SetExtendedStyle(ui::list_style::kGridLines | ui::list_style::kCheckBoxes |
                              ui::list_style::kFullRowSelect);
  // Only the exact text 1 counts as on.
  m_bLogOn = m_context.config.GetLogOn() == "1";
  m_strDelDays = m_context.config.GetLogDelDays();
  // The list starts limited to files younger than 10 days.
  m_strShowDays = "10";
  SetItemFont(kIdcLogOn, m_context.pageFont);
  // The index fills 300 ms later, after the page has appeared.
  SetTimer(kIndexTimer, 300);
  UpdateData(false);
  return true;
}

void CPropDlgLog::OnTimer(int id) {
  if (id == kIndexTimer) {
    // Killed before indexing so it runs once per arming; the base class still receives every id.
    KillTimer(kIndexTimer);
    IndexLogFiles();
    PumpMessages();
  }
  ui::Dialog::OnTimer(id);
}

void CPropDlgLog::RefreshHint() { InvalidateRect(ItemRect(kIdcLogHint), true); }

// Lists the log files younger than the shown-days limit, inserting each at the top; total counts
// every name that passes the name test.
void CPropDlgLog::IndexLogFiles() {
  UpdateData(true);
  int days = std::atoi(m_strShowDays.c_str());
  // 0 or non-numeric text in the box means no limit, taken as 9999 days.
  if (days == 0) days = 9999;

  SetItemText(kIdcLogHint, "读取中...");
  RefreshHint();
  EnableItem(kIdcLogRefresh, false);
  // Messages are pumped so the hint repaints before the scan, which may take a while.
  PumpMessages();
  m_listLogs.DeleteAllItems();

  const std::string folder = LogFolder();
  if (!fs::IsDirectory(folder)) {
    EnableItem(kIdcLogRefresh, true);
    ShowMessageBox("日志目录不存在！", kAppName, kMbIconInformation);
    return;
  }

  int total = 0;
  std::vector<fs::Entry> entries;
  // A folder that cannot be read lists nothing, like an empty one.
  (void)fs::List(folder, "*.*", entries);
  for (const fs::Entry& entry : entries) {
    // Dot directories are skipped; every other entry is judged by its lower-cased name.
    if (entry.isDir && !entry.name.empty() && entry.name[0] == '.') continue;
    const std::string name = gbk::ToLower(entry.name);
    // A name must start with qor, contain .log and a dash, and be longer than nine bytes.
    if (!gbk::StartsWith(name, "qor") || !gbk::Contains(name, ".log") || !gbk::Contains(name, "-") ||
        name.size() <= 9)
      continue;
    ++total;
    std::string date = name;
    gbk::ReplaceAll(date, "qor", "");
    gbk::ReplaceAll(date, ".log", "");
    long age = 0;
    // A date that does not parse, or a file at least days old, is not listed but stays counted in
    // total; a future date has a negative age and is listed. With 10 in the box a 10-day-old file
    // is dropped and a 9-day-old one kept.
    if (!AgeInDays(date, age) || age >= days) continue;
    const std::string path = folder + entry.name;
    const int count = CountFileLines(path);
    // Files with no lines, and dates that NormalizeDateText empties, are not listed.
    if (count == 0) continue;
    const std::string shown = NormalizeDateText(date);
    if (shown.empty()) continue;
    m_listLogs.InsertItem(0, "");
    // Counts of 999 or more get a plus sign: 998 shows as 998, 999 as 999+.
    m_listLogs.SetItemText(0, kColCount, Format(count < 999 ? "%d" : "%d+", count));
    // Numbered by the item count after the insert at the top, so the top row has the highest
    // number.
    m_listLogs.SetItemText(0, kColNumber, Format("%d", m_listLogs.GetItemCount()));
    m_listLogs.SetItemText(0, kColDate, shown);
    m_listLogs.SetItemText(0, kColPath, path);
  }

  SetItemText(kIdcLogHint, Format("完毕，列表 %d 项 / 总 %d 项。", m_listLogs.GetItemCount(), total));
  RefreshHint();
  PumpMessages();
  EnableItem(kIdcLogRefresh, true);
}

// Saves the log switch and deletion days. The stored values are read before UpdateData, so a
// failed save can restore them, and the shown-days text is kept to tell whether the list needs
// indexing again.
void CPropDlgLog::OnSave() {
  const std::string shownDays = m_strShowDays;
  const std::string oldLogOn = m_context.config.GetLogOn(), oldDelDays = m_context.config.GetLogDelDays();
  UpdateData(true);
  m_context.config.SetLogOn(m_bLogOn ? "1" : "0");
  int n = std::atoi(m_strDelDays.c_str());
  // Nonzero values under 5 become 5 and 0 stays 0: 3 gives 5, -2 gives 5, 30 stays 30.
  if (n != 0 && n < 5) n = 5;
  // The box shows the number that is saved: "" and "abc" as 0, 1 to 4 as 5.
  m_strDelDays = Format("%d", n);
  SetItemText(kIdcLogDelDays, m_strDelDays);
  m_context.config.SetLogDelDays(m_strDelDays);
  // Save reports success as 1; any other value is handled as a failure.
  if (m_context.config.Save() != 1) {
    // Nothing was stored: the operation log and a later save must not follow settings
    // the user was told failed, so the page and the store go back to what they were.
    m_context.config.SetLogOn(oldLogOn);
    m_context.config.SetLogDelDays(oldDelDays);
    m_bLogOn = oldLogOn == "1";
    m_strDelDays = oldDelDays;
    CheckItem(kIdcLogOn, m_bLogOn ? 1 : 0);
    SetItemText(kIdcLogDelDays, m_strDelDays);
    ShowMessageBox("保存失败，配置文件无法写入！", "错误", kMbIconError);
    return;
  }
  ShowMessageBox("保存成功，重启IIS才能立即生效。", "Qor", kMbIconInformation);
  // The list is indexed again only when the shown-days box changed.
  if (m_strShowDays != shownDays) SetTimer(kIndexTimer, 100);
}

void CPropDlgLog::RunViewer() {
  // The viewer copies the context, so a day it picks is not written back to this page.
  CDialogLogShow viewer(m_context);
  viewer.DoModal();
}

void CPropDlgLog::OnShowDetail() { RunViewer(); }

// Does nothing without a selected row; the path and date are cut to kPathLimit bytes before the
// viewer reads them.
void CPropDlgLog::OnViewDetail() {
  const int row = m_listLogs.GetFirstSelected();
  if (row < 0) return;
  m_context.logFile = gbk::CutBytes(m_listLogs.GetItemText(row, kColPath), kPathLimit);
  m_context.logDate = gbk::CutBytes(m_listLogs.GetItemText(row, kColDate), kPathLimit);
  OnShowDetail();
}

void CPropDlgLog::OnRClickList(ui::Event& ev) {
  const ui::Menu* menu = ui::LoadMenu(kMenuLogList);
  const ui::MenuItem* popup = menu ? menu->SubMenu(0) : nullptr;
  if (popup) ui::TrackPopupMenu(*popup, ui::CursorPos(), this);
  // Result 0 marks the right click as handled by this page.
  ev.result = 0;
}

void CPropDlgLog::OnDblClkList(ui::Event& ev) {
  OnViewDetail();
  ev.result = 0;
}

// Deletes the selected row's file after checking it exists and asking; the row is removed only on
// success, and a failure shows the error code from fs::DeleteFile.
void CPropDlgLog::OnDeleteDayLog() {
  const int row = m_listLogs.GetFirstSelected();
  if (row < 0) return;
  const std::string path = m_listLogs.GetItemText(row, kColPath);
  if (!fs::IsFile(path)) {
    ShowMessageBox("日志文件[" + path + "]不存在，删除失败！", kAppName, kMbIconError);
    return;
  }
  if (ShowMessageBox("确定删除日志文件[" + path + "]吗？删除后不能恢复。", "日志删除确认",
                     kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  const int err = fs::DeleteFile(path);
  if (err != fs::kOk) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, "文件[%s]删除失败！错误代码：%d", path.c_str(), err);
    ShowMessageBox(buf, kAppName, kMbIconError);
    return;
  }
  WriteOpLog("[删除]删除日志文件:" + path, m_context.config);
  m_listLogs.DeleteItem(row);
}

void CPropDlgLog::OnClearLogs() {
  if (m_listLogs.GetItemCount() == 0) return;
  if (ShowMessageBox("确定要清理所有日志文件吗？", "日志文件清理警告", kMbYesNo | kMbIconQuestion) != kIdYes) return;
  int ok = 0, failed = 0;
  // Walks from the bottom row up, so DeleteItem does not shift the rows still to visit; a failed
  // row stays, its path replaced by the error code.
  for (int row = m_listLogs.GetItemCount() - 1; row >= 0; --row) {
    const std::string path = m_listLogs.GetItemText(row, kColPath);
    const int err = fs::DeleteFile(path);
    if (err == fs::kOk) {
      WriteOpLog("[删除]删除日志文件:" + path, m_context.config);
      m_listLogs.DeleteItem(row);
      ++ok;
    } else {
      ++failed;
      m_listLogs.SetItemText(row, kColPath, Format("删除失败：[%d]", err));
    }
  }
  ShowMessageBox(Format("操作完成，成功删除日志文件 %d 个，失败 %d 个。", ok, failed), kAppName, kMbIconInformation);
}

void CPropDlgLog::OnOpenLogFolder() { ui::ShellOpen(LogFolder(), "", "open", true); }

bool CPropDlgLog::OnEraseBackground(ui::Painter& painter) {
  // White background; returning true stops the default erase from painting over it.
  painter.FillRect(ClientRect(), ui::Rgb(255, 255, 255));
  return true;
}

// The log switch text is green when checked and red when not; controls that ask for static colours
// are drawn transparent over the white background.
void CPropDlgLog::OnCtlColor(const ui::Control* control, ui::ControlColors& colors) {
  if (!control) return;
  if (control->id == kIdcLogOn) {
    colors.SetText(IsItemChecked(kIdcLogOn) ? ui::Rgb(11, 109, 18) : ui::Rgb(255, 0, 0));
  }
  if (control->AsksStaticColors()) colors.transparent = true;
}
