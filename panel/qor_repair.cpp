/*
 * Brings an installation back into working order in separate steps: grants on the program folder,
 * starting or stopping the tray program and its autorun, reinstalling the background service, and
 * having the toolbox load or unload the IIS filter. Each step finds its program file through
 * ProgramFilePath and reads its switches from the CConfig it holds by reference. A step returns an
 * empty text when it has nothing to report, else a message built by Format around a path.
 */
#include "panel/qor_repair.h"

#include <cstdio>
#include <cstring>

#include "common/config.h"
#include "common/filter_module.h"
#include "common/hardware.h"
#include "common/ini_reader.h"
#include "common/permission_helper.h"
#include "common/program_paths.h"
#include "common/service_ctrl.h"
#include "common/system_info.h"
#include "platform/ui/ui_hooks.h"
#include "panel/panel_globals.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/ui/host.h"

namespace {

constexpr const char kServiceName[] = "qoripsvc";
// How long the toolbox may take to register or remove the filter.
constexpr long long kToolboxWaitMs = 60000;

// Takes a format with exactly one %s and no other conversion. The buffer is format plus value plus
// one bytes, which is enough because the two characters of %s are replaced: a 20-byte format and a
// 10-byte path give 31 bytes for a 28-byte result. A negative snprintf answer yields an empty
// text.
std::string Format(const char* format, const std::string& value) {
  std::string out(std::strlen(format) + value.size() + 1, '\0');
  const int n = std::snprintf(out.data(), out.size(), format, value.c_str());
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// The panel's program folder once start-up has set it, else the running one.
std::string ProgramFolder() {
  std::string dir = g_ProgramDir.empty() ? GetModuleDir() : g_ProgramDir;
  // The slash lets a file name be appended directly; an empty folder stays empty.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

std::string ProgramFilePath(const std::string& windowsName) {
  const std::string dir = ProgramFolder();
  return dir + platform::MapProgramName(windowsName, dir);
}

bool StartTrayProgram(const std::string& path) {
  if (ui::CurrentHost()) return ui::ShellOpen(path, "-autorun", "open", true);
  // Without windows (a repair from the command line) the start is the shell's own.
  return platform::process::StartDetached(path, "-autorun") > 0;
}

// Only a reference is kept, so g_Config or the given config must outlive the object.
CQorRepair::CQorRepair() : m_config(g_Config) {}

CQorRepair::CQorRepair(const CConfig& config) : m_config(config) {}

CQorRepair::~CQorRepair() = default;

std::string CQorRepair::RepairPermissions() {
  const std::string dir = ProgramFolder();
  PermissionHelper helper;
  const std::string admins = helper.GetAdministratorsName();
  if (!admins.empty()) {
    // Administrators and SYSTEM get full rights only when the administrators' name could be found.
    helper.SetPathPermission("all", admins, dir, 1);
    helper.SetPathPermission("all", "SYSTEM", dir, 0);
  }
  const std::string logDir = dir + filter_module::kRequestLogDir;
  // A folder that cannot be made fails its grant, which like every grant but the last
  // is not reported.
  if (!platform::fs::IsDirectory(logDir)) (void)platform::fs::MakeDir(logDir);
  // Stays empty when kPermissions has no entries.
  std::string last;
  for (const filter_module::Permission& p : filter_module::kPermissions) {
    last = helper.SetPathPermission(p.rights, "everyone", dir + p.path, 0);
  }
  return last;
}

std::string CQorRepair::RepairTray() {
  const std::string path = ProgramFilePath("QoripPanel.exe");
  if (!platform::fs::IsFile(path)) return Format("托盘文件[%s]不存在，修复托盘失败。", path);
  // With the panel switched on, the tray program is started, its autorun is set and that result is
  // returned; otherwise the tray is sent its command, its autorun is removed, and nothing is
  // reported.
  if (m_config.GetShowPanel() == "1") {
    StartTrayProgram(path);
    std::string result = CHardware().SetTrayAutorun();
    platform::clock::Sleep(200);
    return result;
  }
  CHardware hardware;
  // SetWord5 runs only when SendTrayCommand answers 0.
  if (hardware.SendTrayCommand() == 0) CIniReader(Build::Panel).SetWord5();
  platform::clock::Sleep(100);
  hardware.RemoveTrayAutorun();
  return std::string();
}

std::string CQorRepair::RepairService() {
  const std::string path = ProgramFilePath("qoripsvc.exe");
  if (!platform::fs::IsFile(path)) return Format("关键文件：%s 不存在，无法修复。", path);
  CServiceCtrl ctrl;
  // The service is stopped, deleted, recreated from path, given failure actions, then started. No
  // call's result is checked, so this step reports only a missing file.
  ctrl.StartStopService(kServiceName, 0, std::string(), 0);
  ctrl.DeleteService(kServiceName);
  platform::clock::Sleep(500);
  ctrl.StartStopService(kServiceName, 1, path, 1);
  platform::clock::Sleep(500);
  PumpMessages();
  platform::clock::Sleep(500);
  ctrl.SetFailureActions(kServiceName);
  ctrl.StartStopService(kServiceName, 1, std::string(), 0);
  return std::string();
}

platform::process::RunResult RunToolbox(const std::string& exe, const std::string& switchText, bool hidden) {
  // A toolbox that hangs must not hold the panel: the wait has a bound.
  const long long bound = platform::clock::ScaledMs(kToolboxWaitMs);
  const platform::process::RunResult run = platform::process::RunAndWait(exe, switchText, hidden, bound);
  if (run.timedOut) return run;
  // The toolbox's files settle before the caller goes on.
  if (run.started) platform::clock::Sleep(500);
  platform::clock::Sleep(100);
  return run;
}

std::string CQorRepair::RepairIisFilter() {
  const std::string exe = ProgramFilePath("QoripTools.exe");
  if (!platform::fs::IsFile(exe)) return Format("IIS操作文件[%s]不存在，修复失败。", exe);
  // A bound that ran out is the only failure reported; a toolbox that did not start still gives an
  // empty text.
  const bool load = m_config.GetSystem() == "1";
  const platform::process::RunResult run = RunToolbox(exe, load ? "-load_isapi" : "-unload_isapi", !load);
  if (run.timedOut) return Format("IIS操作文件[%s]运行超时，没有结束，修复可能未完成。", exe);
  return std::string();
}
