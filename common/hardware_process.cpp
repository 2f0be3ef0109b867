/*
 * Finds, lists and ends processes by program name or id, each from a fresh platform snapshot, and
 * manages the tray panel's autorun value and its quit message. Names match through SameProgram,
 * which compares both names after StripExe with a GBK-aware case-blind compare, so the callers'
 * own lowering is not what decides a match.
 */
#include <cstdio>
#include <vector>

#include "platform/gbk.h"
#include "common/hardware.h"
#include "common/system_info.h"
#include "common/tray_message.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace {

namespace proc = platform::process;

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kTrayValue[] = "QoripPanel";
const char kTrayProgram[] = "QoripPanel.exe";

// Windows reserves these ids for the idle and the system process.
bool IsSystemId(int pid) { return pid == 0 || pid == 4; }

const std::string& NameOf(const proc::ProcessInfo& p) { return p.exeName; }

// The ".exe" rule, folding only ASCII letters that are not the second byte of a pair.
bool SameProgram(const std::string& a, const std::string& b) {
  return gbk::EqualsNoCase(platform::StripExe(a), platform::StripExe(b));
}

bool SameName(const proc::ProcessInfo& p, const std::string& exeName) { return SameProgram(NameOf(p), exeName); }

std::string ErrorText(const char* call, int code) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s失败：%d", call, code);
  return buf;
}

}  // namespace

int CHardware::FindProcess(const std::string& exeName) {
  std::vector<proc::ProcessInfo> list;
  // -1 tells a failed or empty snapshot apart from 0, a snapshot without the program.
  if (!proc::Snapshot(list) || list.empty()) return -1;
  std::string want = gbk::ToLower(exeName);
  for (const auto& p : list)
    if (SameName(p, want)) return 1;
  return 0;
}

int CHardware::KillProcessByName(const std::string& exeName) {
  std::vector<proc::ProcessInfo> list;
  if (!proc::Snapshot(list)) return 0;
  for (const auto& p : list) {
    if (!SameName(p, exeName)) continue;
    // Only the first match is ended; later processes of the same program keep running, and the
    // answer is that one kill's.
    return proc::Kill(p.pid) ? 1 : 0;
  }
  return 0;
}

int CHardware::ListProcessOwners(const std::string& exeName, StringList& ids, StringList& accounts) {
  ids.clear();
  accounts.clear();
  // Blanks and tabs around the name are dropped, and a name left empty returns 0 with both lists
  // cleared.
  std::string want = gbk::ToLower(gbk::Trim(exeName, " \t"));
  if (want.empty()) return 0;
  std::vector<proc::ProcessInfo> list;
  if (!proc::Snapshot(list)) return 0;
  for (const auto& p : list) {
    if (IsSystemId(p.pid)) continue;
    std::string name = gbk::ToLower(gbk::Trim(NameOf(p), " \t"));
    if (name.empty() || !SameProgram(name, want)) continue;
    // ids and accounts grow together, so the owner of ids[i] is accounts[i]; each match takes a
    // slot in both, even with an empty owner.
    ids.push_back(std::to_string(p.pid));
    accounts.push_back(GetProcessOwner(p.pid));
  }
  return static_cast<int>(ids.size());
}

int CHardware::KillProcess(int pid) {
  std::vector<proc::ProcessInfo> list;
  if (!proc::Snapshot(list)) return 0;
  // The id is looked up first, so an id absent from the snapshot gives 0 without a kill attempt.
  for (const auto& p : list)
    if (p.pid == pid) return proc::Kill(pid) ? 1 : 0;
  return 0;
}

std::string CHardware::GetProcessOwner(int pid) {
  // Ids 0 to 4 answer empty without asking the platform.
  if (pid >= 0 && pid <= 4) return "";
  return proc::ProcessOwner(pid);
}

std::string CHardware::SetTrayAutorun() {
  namespace reg = platform::registry;
  reg::Key key;
  // Any nonzero code from the open or the write becomes the text "call失败：code"; an empty answer
  // means the value was set.
  if (int rc = reg::OpenKey(kRunKey, key)) return ErrorText("RegOpenKey", rc);
  // Quoted so that a folder with blanks stays one path, with -autorun after it.
  std::string value = "\"" + GetModuleDir() + platform::MapProgramName(kTrayProgram, GetModuleDir()) + "\" -autorun";
  if (int rc = key.SetString(kTrayValue, value)) return ErrorText("RegSetValueEx", rc);
  return "";
}

int CHardware::RemoveTrayAutorun() {
  namespace reg = platform::registry;
  reg::Key key;
  // Removal opens the key with CreateKey, unlike SetTrayAutorun, and answers 1 only when the value
  // was deleted.
  if (reg::CreateKey(kRunKey, key) != reg::kOk) return 0;
  return key.DeleteValue(kTrayValue) == reg::kOk ? 1 : 0;
}

// 1 only when the quit message was sent.
int CHardware::SendTrayCommand() { return SendTrayMessage(BuildTrayMessage(kTrayCmdQuit)) ? 1 : 0; }
