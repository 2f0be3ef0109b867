/*
 * System page: shows the master switch, tray setting, IP library time, protection days and site
 * count, and runs service restarts, repair and the IP-library download. Slow work (counting sites,
 * restarting the w3svc service, downloading) runs on threads that hand results back through
 * PostWhileAlive, which drops them once the destructor has cleared the shared alive flag. After
 * initialisation a one-shot check timer may offer a download and then asks about the service and
 * ADSI, while a half-second timer keeps the restart hint current. The download's state lives in
 * m_bDownloading, m_stopDownload and m_afterDownload, and EndUpdateIpLib ends it and runs any
 * question queued behind it.
 */
#include "panel/prop_dlg_sys.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include "common/chttp.h"
#include "common/date_text.h"
#include "platform/gbk.h"
#include "common/iis_sites.h"
#include "common/iplib_check.h"
#include "common/op_log.h"
#include "common/program_paths.h"
#include "common/service_ctrl.h"
#include "common/system_info.h"
#include "common/tag_text.h"
#include "common/update_endpoint.h"
#include "platform/ui/ui_hooks.h"
#include "panel/panel_globals.h"
#include "panel/qor_repair.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/ui/data_exchange.h"
#include "resources/panel_sys_ids.h"

namespace {

using namespace res::panel;

constexpr int kCheckTimer = 1;
constexpr int kHintTimer = 2;
// The check timer fires once, two seconds after initialisation; the hint timer repeats every half
// second.
constexpr int kCheckDelayMs = 2000;
constexpr int kHintPeriodMs = 500;
// Written into the config on each switch save and into the record file on repair.
constexpr const char kSystemVersion[] = "1.3.2";

constexpr const char kSwitchOn[] = "系统总开关（已开启）";
constexpr const char kSwitchOff[] = "系统总开关（已关闭）";
constexpr const char kRestartIisText[] = "重启IIS";
constexpr const char kIpLibPrefix[] = "IP库时间：";

std::string ProgramFolder() {
  // g_ProgramDir when set, else the module directory; a non-empty result gets a trailing slash, so
  // x/app becomes x/app/.
  std::string dir = g_ProgramDir.empty() ? GetModuleDir() : g_ProgramDir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Removes spaces only, so version texts compare regardless of spacing.
std::string WithoutBlanks(std::string text) {
  gbk::ReplaceAll(text, " ", "");
  return text;
}

// An empty time shows as - after the prefix.
std::string IpLibText(const std::string& time) { return kIpLibPrefix + (time.empty() ? std::string("-") : time); }

}  // namespace

// m_alive is shared with every posted callback, which reads it before touching the page.
CPropDlgSys::CPropDlgSys() : ui::Dialog(kDlgSys), m_alive(std::make_shared<std::atomic<bool>>(true)) {
  OnCommand(kIdcSysMasterSwitch, [this] { OnMasterSwitch(); });
  OnCommand(kIdcSysRestartIis, [this] { OnRestartIis(); });
  OnCommand(kIdcSysRestartService, [this] { OnRestartService(); });
  OnCommand(kIdcSysRepair, [this] { OnRepair(); });
  OnCommand(kIdcSysShowTray, [this] { OnShowTrayIcon(); });
  OnCommand(kIdcSysUpdateIpLib, [this] { OnUpdateIpLib(); });
  // Enter does not close the page.
  OnCommand(kIdOk, [] {});
}

// Order matters: the flag is cleared first so callbacks already queued do nothing, then the
// download is asked to stop, then every thread is joined so none outlives the page it points to.
CPropDlgSys::~CPropDlgSys() {
  m_alive->store(false);
  m_stopDownload.RequestStop();
  JoinThreads();
}

void CPropDlgSys::JoinThreads() {
  if (m_siteThread.joinable()) m_siteThread.join();
  if (m_restartThread.joinable()) m_restartThread.join();
  if (m_downloadThread.joinable()) m_downloadThread.join();
}

void CPropDlgSys::PostWhileAlive(std::function<void()> fn) {
  // The flag is copied into the callback, so it outlives the page; the wrapped function runs on
  // the UI thread only while the flag is still set.
  std::shared_ptr<std::atomic<bool>> alive = m_alive;
  ui::PostToUiThread([alive, fn = std::move(fn)] {
    if (alive->load()) fn();
  });
}

void CPropDlgSys::DoDataExchange(ui::DataExchange& dx) {
  ui::Dialog::DoDataExchange(dx);
  dx.Control(kIdcSysRestartIis, m_btnRestartIis);
  dx.Control(kIdcSysRestartService, m_btnRestartService);
  dx.Control(kIdcSysRepair, m_btnRepair);
  dx.Check(kIdcSysMasterSwitch, m_bSystemOn);
  dx.Check(kIdcSysShowTray, m_bShowTray);
  dx.Text(kIdcSysIpLibTime, m_strIpLibText);
}

bool CPropDlgSys::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  SetItemFont(kIdcSysMasterSwitch, fontBold11);
  // A leftover file from an earlier apply step is removed if present.
  const std::string stale = ProgramFolder() + "iis/apply_ok.db";
  // Nothing reads this leftover: one that cannot go does no harm where it is.
  if (platform::fs::IsFile(stale)) (void)platform::fs::DeleteFile(stale);
  std::string os;
  GetOsVersionName(os, Build::Panel);
  SetItemText(kIdcSysOsName, "操作系统：" + os);
  RefreshItem(kIdcSysOsName);
  ShowSystemInfo();
  // Called with false: the caption follows the loaded state and nothing is saved.
  ToggleMasterSwitch(false);
  // A finished thread is joined before the member is reassigned; assigning to a joinable
  // std::thread ends the program.
  if (m_siteThread.joinable()) m_siteThread.join();
  try {
    m_siteThread = std::thread(CountSitesThread, this);
  } catch (const std::system_error&) {
    // If no thread can be created the count runs here on the UI thread, and its result still
    // arrives through the posted call.
    CountSitesThread(this);
  }
  SetTimer(kCheckTimer, kCheckDelayMs);
  SetTimer(kHintTimer, kHintPeriodMs);
  return true;
}

void CPropDlgSys::RefreshItem(int id) { InvalidateItem(id, true); }

void CPropDlgSys::ShowSystemInfo() {
  // Only the exact text 1 turns the switch on.
  m_bSystemOn = g_Config.GetSystem() == "1" ? 1 : 0;
  if (g_Config.GetShowPanel() == "1") {
    // With the tray setting on and FindProgram returning 0, the tray program is started and its
    // autorun set.
    if (FindProgram("QoripPanel.exe") == 0) {
      StartTrayProgram(ProgramFilePath("QoripPanel.exe"));
      CHardware().SetTrayAutorun();
    }
    m_bShowTray = 1;
  } else {
    m_bShowTray = 0;
  }
  g_Global.m_strIpLibTime = CIniReader(Build::Panel).GetWord30();
  m_strIpLibText = IpLibText(g_Global.m_strIpLibTime);
  SetItemText(kIdcSysIpLibTime, m_strIpLibText);
  RefreshItem(kIdcSysIpLibTime);
  PumpMessages();
  // Called with an empty name; a result of 0 is shown as 1 day.
  long days = DaysSinceFileDate(std::string());
  if (days == 0) days = 1;
  char text[64];
  std::snprintf(text, sizeof text, "保护天数：%ld 天", days);
  SetItemText(kIdcSysProtectDays, text);
  RefreshItem(kIdcSysProtectDays);
  UpdateData(false);
}

// Reads the switch box and, with save true, stores it; the filter repair runs either way and the
// caption follows the box. The box is disabled while this runs.
void CPropDlgSys::ToggleMasterSwitch(bool save) {
  EnableItem(kIdcSysMasterSwitch, false);
  UpdateData(true);
  if (save) {
    const std::string oldSystem = g_Config.GetSystem(), oldVersion = g_Config.GetSystemVersion();
    const char* logText = m_bSystemOn ? "[保存]开启网站访问控制系统" : "[保存]关闭网站访问控制系统";
    g_Config.SetSystem(m_bSystemOn ? "1" : "0");
    g_Config.SetSystemVersion(kSystemVersion);
    // Success logs the change and sets the flag that the hint timer turns into the restart hint.
    if (g_Config.Save() == 1) {
      WriteOpLog(logText);
      g_Global.m_bNeedRestartIis = 1;
    } else {
      // The box must not claim a state the filter module will never read.
      g_Config.SetSystem(oldSystem);
      g_Config.SetSystemVersion(oldVersion);
      m_bSystemOn = oldSystem == "1" ? 1 : 0;
      CheckItem(kIdcSysMasterSwitch, m_bSystemOn);
      ShowMessageBox("发生错误，保存失败！", "错误", kMbOk | kMbIconError);
    }
  }
  CQorRepair(g_Config).RepairIisFilter();
  // The caption reads the box itself, so after a failed save it shows the restored state.
  SetItemText(kIdcSysMasterSwitch, IsItemChecked(kIdcSysMasterSwitch) ? kSwitchOn : kSwitchOff);
  RefreshItem(kIdcSysMasterSwitch);
  EnableItem(kIdcSysMasterSwitch, true);
}

void CPropDlgSys::OnMasterSwitch() { ToggleMasterSwitch(true); }

void CPropDlgSys::OnRestartIis() {
  if (ShowMessageBox("是否重启IIS服务？重启期间网站将不能被正常访问。", "提示", kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  SetItemText(kIdcSysRestartIis, "重启中..");
  EnableItem(kIdcSysRestartIis, false);
  RefreshItem(kIdcSysRestartIis);
  // Joined before reassigning the thread member, as above.
  if (m_restartThread.joinable()) m_restartThread.join();
  try {
    m_restartThread = std::thread(RestartIisThread, this);
  } catch (const std::system_error&) {
    // Without a thread the restart runs here and the button is restored at once.
    CServiceCtrl().RestartService("w3svc", std::string(), 0);
    EndRestartIis();
  }
}

// Runs off the UI thread; the button comes back only through the UI thread, and only while the
// page lives.
int CPropDlgSys::RestartIisThread(CPropDlgSys* page) {
  CServiceCtrl().RestartService("w3svc", std::string(), 0);
  page->PostWhileAlive([page] { page->EndRestartIis(); });
  return 0;
}

void CPropDlgSys::EndRestartIis() {
  EnableItem(kIdcSysRestartIis, true);
  SetItemText(kIdcSysRestartIis, kRestartIisText);
  RefreshItem(kIdcSysRestartIis);
  // Clearing the flag lets the hint timer blank the hint.
  g_Global.m_bNeedRestartIis = 0;
}

// The number of comment entries is taken as the site count; the text is built here and copied into
// the posted call.
int CPropDlgSys::CountSitesThread(CPropDlgSys* page) {
  StringList comments, folders, users, states;
  GetIisSiteInfo(comments, folders, users, states);
  char text[64];
  std::snprintf(text, sizeof text, "网站个数：%d 个", static_cast<int>(comments.size()));
  std::string line = text;
  page->PostWhileAlive([page, line] {
    page->SetItemText(kIdcSysSiteCount, line);
    page->RefreshItem(kIdcSysSiteCount);
  });
  return 0;
}

// Runs on the UI thread, so the page waits until the restart returns.
void CPropDlgSys::OnRestartService() {
  EnableItem(kIdcSysRestartService, false);
  CServiceCtrl().RestartService("QoripSvc", ProgramFilePath("QoripSvc.exe"), 1);
  WriteOpLog("[操作]重新启动Qor·网站访问控制系统服务。");
  ShowMessageBox("系统服务重新启动完毕！", "完毕", kMbOk | kMbIconInformation);
  EnableItem(kIdcSysRestartService, true);
}

void CPropDlgSys::OnShowTrayIcon() {
  const std::string path = ProgramFilePath("QoripPanel.exe");
  UpdateData(true);
  // Saved first: a setting that cannot be stored leaves the tray program, its autorun
  // value and the box as they were.
  const std::string oldShow = g_Config.GetShowPanel();
  g_Config.SetShowPanel(m_bShowTray ? "1" : "0");
  if (g_Config.Save() != 1) {
    g_Config.SetShowPanel(oldShow);
    // The box flips back to its state before the click.
    m_bShowTray = m_bShowTray ? 0 : 1;
    CheckItem(kIdcSysShowTray, m_bShowTray);
    ShowMessageBox("发生错误，保存失败！", "错误", kMbOk | kMbIconError);
    return;
  }
  CHardware hardware;
  if (m_bShowTray) {
    StartTrayProgram(path);
    if (!hardware.SetTrayAutorun().empty()) ShowMessageBox("设置自动启动发生错误！", "错误", kMbOk | kMbIconWarning);
  } else {
    // Hiding the tray sends the tray program a command, calls SetWord5 on the panel ini when that
    // returns 0, and removes the autorun.
    if (hardware.SendTrayCommand() == 0) CIniReader(Build::Panel).SetWord5();
    hardware.RemoveTrayAutorun();
  }
}

int CPropDlgSys::HttpGet(const std::string& url, std::string& reply, const platform::StopToken* stop) {
  // The stop token goes to CHttp::Request, which is how StopDownload reaches a transfer in
  // progress.
  return CHttp(Build::Panel).Request(url, reply, stop);
}

int CPropDlgSys::FindProgram(const std::string& exeName) { return CHardware().FindProcess(exeName); }

// Ends a download and restores the link. The continuation is moved out and cleared before it is
// called, so one that starts a new download can queue its own.
void CPropDlgSys::EndUpdateIpLib(const char* linkText) {
  EnableItem(kIdcSysUpdateIpLib, true);
  SetItemText(kIdcSysUpdateIpLib, linkText);
  RefreshItem(kIdcSysUpdateIpLib);
  RefreshItem(kIdcSysIpLibTime);
  g_bIpLibUpdating = false;
  m_bDownloading = false;
  if (auto next = std::move(m_afterDownload)) {
    m_afterDownload = nullptr;
    next();
  }
}

void CPropDlgSys::OnUpdateIpLib() {
  // The first check's offer can come while the user's download runs: one download at
  // a time, and the running one keeps its state.
  if (m_bDownloading) return;
  m_bDownloading = true;
  SetItemText(kIdcSysUpdateIpLib, "[更新中..]");
  RefreshItem(kIdcSysUpdateIpLib);
  EnableItem(kIdcSysUpdateIpLib, false);

  m_strDownloadOld = CIniReader(Build::Panel).GetWord30();
  // Compared later with the server's time; blanked when iplib.db is missing, so any server time
  // counts as new.
  m_strDownloadVersion = WithoutBlanks(m_strDownloadOld);
  if (!platform::fs::IsFile(ProgramFolder() + "iplib.db")) m_strDownloadVersion.clear();
  // An eleven-character random string, upper-cased, goes into the query.
  const std::string token = gbk::ToUpper(RandomString(11));
  const std::string query = endpoint::IpLibQuery(Build::Panel, m_strDownloadVersion, token);

  g_bIpLibUpdating = true;
  // Off the window thread: a server that never answers must not hold the window, and
  // closing it ends the transfer (OnDestroy).
  if (m_downloadThread.joinable()) m_downloadThread.join();
  m_stopDownload.Reset();
  try {
    m_downloadThread = std::thread(DownloadThread, this, g_Global.m_strIpLibUrl1 + query, g_Global.m_strIpLibUrl2 + query);
  } catch (const std::system_error&) {
    // Without a thread the download runs here and blocks the page; its result is still posted.
    DownloadThread(this, g_Global.m_strIpLibUrl1 + query, g_Global.m_strIpLibUrl2 + query);
  }
}

// Tries the first URL and falls back to the second when the reply carries neither [error] nor a
// </Qor tag, including when the first request fails. A first reply with [error] stops there, and
// TakeDownload reports it.
void CPropDlgSys::DownloadThread(CPropDlgSys* page, std::string firstUrl, std::string secondUrl) {
  Download d;
  d.result = page->HttpGet(firstUrl, d.reply, &page->m_stopDownload);
  const bool error = d.result == 1 && gbk::Find(d.reply, "[error]") != std::string::npos;
  const bool tagged = d.result == 1 && gbk::Find(d.reply, "</Qor") != std::string::npos;
  if (!error && !tagged && !page->m_stopDownload.StopRequested()) {
    d.second = true;
    d.secondUrl = std::move(secondUrl);
    d.reply.clear();
    d.result = page->HttpGet(d.secondUrl, d.reply, &page->m_stopDownload);
  }
  // A stopped download has nobody left to tell.
  if (page->m_stopDownload.StopRequested()) return;
  // The result is moved into the posted call, which runs TakeDownload on the UI thread while the
  // page lives.
  page->PostWhileAlive([page, d = std::move(d)] { page->TakeDownload(d); });
}

// Asks the thread to stop, joins it, then clears the busy flags and any queued continuation so
// nothing runs after the page closes.
void CPropDlgSys::StopDownload() {
  m_stopDownload.RequestStop();
  if (m_downloadThread.joinable()) m_downloadThread.join();
  // The global flag is cleared only if this page's download had set it.
  if (m_bDownloading) g_bIpLibUpdating = false;
  m_bDownloading = false;
  m_afterDownload = nullptr;
}

void CPropDlgSys::OnDestroy() {
  StopDownload();
  ui::Dialog::OnDestroy();
}

// Acts on a finished download: reports an error, an unchanged version or a refusal, or installs
// the new library; each of these paths ends through EndUpdateIpLib.
void CPropDlgSys::TakeDownload(const Download& d) {
  // Posted before a stop and run after it: the window is going.
  if (!m_bDownloading || m_stopDownload.StopRequested()) return;
  std::string reply = d.reply;
  if (!d.second && gbk::Find(reply, "[error]") != std::string::npos) {
    // Only the first address's "[error]" is told as such.
    gbk::ReplaceAll(reply, "[error]", "");
    ShowMessageBox("发生错误，错误信息：" + reply, "错误", kMbOk | kMbIconWarning);
    EndUpdateIpLib("[更新]");
    return;
  }
  if (d.second && d.result != 1) {
    // With a qordebug folder present, an empty reply is replaced by the second URL so that it
    // appears in the message.
    if (reply.empty() && platform::fs::IsDirectory(ProgramFolder() + "qordebug/")) reply = d.secondUrl;
    ShowMessageBox("网络错误无法获取，错误信息：" + reply, "错误", kMbOk | kMbIconWarning);
    EndUpdateIpLib("[更新]");
    return;
  }

  const std::string& old = m_strDownloadOld;
  const std::string time = GetTagValue(reply, "<QorIpTime>", "</QorIpTime>");
  const std::string bareTime = WithoutBlanks(time);
  // A server time equal to the installed one, spaces ignored, means nothing to install; an empty
  // server time never counts as equal.
  if (!bareTime.empty() && bareTime == m_strDownloadVersion) {
    ShowMessageBox("IP库版本已经最新，无需再次更新。", "完毕", kMbOk | kMbIconInformation);
    EndUpdateIpLib("[完毕]");
    return;
  }
  const std::string libPath = ProgramFolder() + "iplib.db";
  const std::string err = GetTagValue(reply, "<QorErr>", "</QorErr>");
  const std::string code = GetTagValue(reply, "<QorIpCode>", "</QorIpCode>");
  // A code over 100 bytes with no error tag is a library candidate; a non-empty text from
  // IpLibRefusal still rejects it and is shown.
  const std::string refusal = code.size() > 100 && err.empty() ? IpLibRefusal(code) : "";
  if (!refusal.empty()) {
    ShowMessageBox("IP库获取数据失败：" + refusal + "\n\n参考：" + err, "错误", kMbOk | kMbIconWarning);
  } else if (code.size() > 100 && err.empty()) {
    // Replaced as a whole, so a failed write leaves the old library in place.
    if (platform::fs::ReplaceFile(libPath, code) == platform::fs::kOk) {
      // The ini, the global and the label change only after the file has been replaced.
      CIniReader(Build::Panel).SetWord30(time);
      g_Global.m_strIpLibTime = time;
      m_strIpLibText = IpLibText(time);
      SetItemText(kIdcSysIpLibTime, kIpLibPrefix + time);
      RefreshItem(kIdcSysIpLibTime);
      char text[512];
      // %.200s bounds each time text so that the message fits in 512 bytes.
      if (old.empty())
        std::snprintf(text, sizeof text, "IP库更新到 %.200s 完毕！", time.c_str());
      else
        std::snprintf(text, sizeof text, "IP库从 %.200s 到 %.200s 更新完毕！", old.c_str(), time.c_str());
      ShowMessageBox(text, "完成", kMbOk | kMbIconInformation);
    } else {
      ShowMessageBox("发生错误，保存失败！", "错误", kMbOk | kMbIconError);
    }
    PumpMessages();
  } else {
    ShowMessageBox("IP库获取数据失败：" + reply + "\n\n参考：" + err, "错误", kMbOk | kMbIconWarning);
  }
  EndUpdateIpLib("[更新]");
}

// Run once by the check timer. A missing or empty iplib.db, or no recorded library time, offers a
// download.
void CPropDlgSys::CheckInstallation() {
  const std::string libPath = ProgramFolder() + "iplib.db";
  const bool libMissing = !platform::fs::IsFile(libPath) || platform::fs::FileSize(libPath) <= 0;
  if (libMissing || CIniReader(Build::Panel).GetWord30().empty()) {
    if (ShowMessageBox("IP库不存在或IP库时间不正确，请更新IP库，现在需要更新吗？\n\n更新IP库可能需要1分钟时间。", "通知",
                       kMbOkCancel | kMbIconWarning) == kIdOk)
      OnUpdateIpLib();
  }
  // The next questions come once the download has ended, as they would after a wait.
  if (m_bDownloading) {
    m_afterDownload = [this] { CheckServiceAndIis(); };
    return;
  }
  CheckServiceAndIis();
}

void CPropDlgSys::CheckServiceAndIis() {
  // The service counts as running only when FindProgram returns exactly 1.
  if (FindProgram("qoripsvc.exe") != 1) {
    if (ShowMessageBox("系统进程被停止，无法自动更新IP库，以及无法自动转换日志。\n\n要修复，请点击下方的【修复软件】操作修复。"
                       "\n\n确定立即修复？",
                       "通知", kMbOkCancel | kMbIconWarning) == kIdOk)
      OnRepair();
  }
  const std::string e = CheckIisAdsi();
  // A non-empty text from CheckIisAdsi is shown as the error.
  if (!e.empty())
    ShowMessageBox("ADSI检测发生错误，可能导致部分功能无法使用，如果是IIS7以上版本，请开启“IIS6管理兼容性”功能。\n\n错误信息：" + e,
                   "组件错误", kMbOk | kMbIconError);
}

// Called every half second by the hint timer; the hint shows while a restart is pending.
void CPropDlgSys::ShowRestartHint() {
  const std::string hint = g_Global.m_bNeedRestartIis ? "配置变更，需要重启IIS立即生效" : "";
  // Only a change is repainted, so the hint does not flicker twice a second.
  if (ItemText(kIdcSysRestartHint) == hint) return;
  SetItemText(kIdcSysRestartHint, hint);
  RefreshItem(kIdcSysRestartHint);
}

void CPropDlgSys::OnTimer(int id) {
  // The check runs once; the hint timer keeps running.
  if (id == kCheckTimer) {
    KillTimer(kCheckTimer);
    CheckInstallation();
  } else if (id == kHintTimer) {
    ShowRestartHint();
  }
  ui::Dialog::OnTimer(id);
}

// Runs four repairs in order, adding each non-empty error text to one report and pumping messages
// between steps so the page repaints, then records version, time and program path in the record
// section.
void CPropDlgSys::OnRepair() {
  std::string report;
  EnableItem(kIdcSysRepair, false);
  PumpMessages();
  CQorRepair repair(g_Config);
  PumpMessages();
  std::string text = repair.RepairPermissions();
  if (!text.empty()) report += "\n\n· 修复配置文件权限发生错误：" + text;
  PumpMessages();
  text = repair.RepairIisFilter();
  if (!text.empty()) report += "\n\n· 修复IIS辅助设置发生错误：" + text;
  PumpMessages();
  text = repair.RepairTray();
  if (!text.empty()) report += "\n\n· 修复托盘图标发生错误：" + text;
  text = repair.RepairService();
  if (!text.empty()) report += "\n\n· 修复系统服务发生错误：" + text;
  platform::clock::Sleep(100);
  PumpMessages();

  CIniReader record = RecordFileReader();
  record.WriteValue(kSystemVersion, "version", kRecordSection);
  record.WriteValue(GetNowText(), "settime", kRecordSection);
  record.WriteValue(ProgramFolder(), "apppath", kRecordSection);

  EnableItem(kIdcSysRepair, true);
  WriteOpLog("[操作]修复网站访问控制系统。");
  // An empty report means every repair returned no error text.
  if (report.empty()) report = "完全成功，建议重启下IIS立即生效。";
  ShowMessageBox("软件修复完毕，修复报告如下：" + report, "完成", kMbOk | kMbIconInformation);
}

// Switch text green when checked and red otherwise, the hint red and the update link blue. Statics
// and check boxes with a negative id get a white background; the others are drawn transparent.
void CPropDlgSys::OnCtlColor(const ui::Control* control, ui::ControlColors& colors) {
  if (!control) return;
  if (control->id == kIdcSysMasterSwitch)
    colors.SetText(control->check ? ui::Rgb(11, 109, 18) : ui::Rgb(255, 0, 0));
  else if (control->id == kIdcSysRestartHint)
    colors.SetText(ui::Rgb(255, 0, 0));
  else if (control->id == kIdcSysUpdateIpLib)
    colors.SetText(ui::Rgb(0, 0, 255));
  if (control->kind == ui::ControlKind::Static || control->kind == ui::ControlKind::CheckBox) {
    if (control->id < 0)
      colors.SetBackground(ui::Rgb(255, 255, 255));
    else
      colors.transparent = true;
  }
}

ui::Cursor CPropDlgSys::OnSetCursor(int id) {
  // Hand cursor over the update link only.
  if (id == kIdcSysUpdateIpLib) return ui::Cursor::Hand;
  return ui::Dialog::OnSetCursor(id);
}

bool CPropDlgSys::OnEraseBackground(ui::Painter& painter) {
  // White background; returning true stops the default erase.
  painter.FillRect(ClientRect(), ui::Rgb(255, 255, 255));
  return true;
}

void CPropDlgSys::OnPaint(ui::Painter& painter) {
  // A one-pixel light vertical divider at x 430 from y 90 to 310.
  painter.DrawLine(ui::Point{430, 90}, ui::Point{430, 310}, ui::Rgb(223, 234, 248), 1);
}
