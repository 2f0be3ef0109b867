/*
 * Registers and removes the product's ISAPI filters: through ADSI for OS codes 50, 51 and 52, and
 * through appcmd for codes 60 and up. SetUpFilterGlobals must run first, because it fills the
 * module paths, names, OS code and bitness that LoadIsapi reads. A 64-bit appcmd registration is
 * checked against appcmd's list and repeated until both names show or the shared deadline runs
 * out.
 */
#include "tools/isapi.h"

#include "common/coding.h"
#include "common/filter_module.h"
#include "platform/gbk.h"
#include "platform/ui/ui_hooks.h"
#include "platform/clock.h"
#include "tools/adsi_filter.h"
#include "tools/appcmd_filter.h"
#include "tools/file_tests.h"
#include "tools/windows_info.h"

std::string g_FilterPath;
std::string g_FilterName;
int g_OsCode = 0;
bool g_Is64 = false;
std::string g_FilterPath64;
std::string g_FilterName64;

namespace {
constexpr const char* kUnknownOs = "未知操作系统版本！";
// The IIS 7 registrations run in their own processes; these pauses give the
// configuration system time to settle before the next step.
constexpr int kSettleMs = 500;
// At most this many list checks. Each check that misses either name is followed by a fresh
// registration of both filters.
constexpr int kVerifyPasses = 11;

bool Listed(const StringList& names, const std::string& name) {
  for (const auto& n : names)
    if (gbk::EqualsNoCase(n, name)) return true;
  return false;
}

bool LoadByAppcmd(std::string& errorText) {
  const CAppcmdDeadline deadline = CAppcmdDeadline::In(kRegistrationTimeoutMs);
  // Without 64 bits, only this first add's result counts, and nothing is listed to check it.
  bool result = AddFilterByAppcmd(g_FilterName, g_FilterPath, false, errorText, deadline);
  platform::clock::Sleep(kSettleMs);
  if (g_Is64 && deadline.Passed()) {
    // Out of time: the step that did not finish is named, else the one that did not run.
    if (errorText.empty()) AddFilterByAppcmd(g_FilterName64, g_FilterPath64, true, errorText, deadline);
    result = false;
  } else if (g_Is64) {
    AddFilterByAppcmd(g_FilterName64, g_FilterPath64, true, errorText, deadline);
    platform::clock::Sleep(kSettleMs);
    PumpMessages();
    // Both registrations must show in the tool's list; each miss registers both again.
    result = false;
    for (int pass = 0; pass < kVerifyPasses && !deadline.Passed(); ++pass) {
      StringList names;
      std::string listError;
      if (ListAppcmdFilters(names, listError, deadline) && Listed(names, g_FilterName) &&
          Listed(names, g_FilterName64)) {
        result = true;
        break;
      }
      // A list failure replaces the last error, so a failed end reports the most recent failure.
      if (!listError.empty()) errorText = listError;
      if (deadline.Passed()) break;
      AddFilterByAppcmd(g_FilterName, g_FilterPath, false, errorText, deadline);
      PumpMessages();
      platform::clock::Sleep(kSettleMs);
      if (deadline.Passed()) break;
      AddFilterByAppcmd(g_FilterName64, g_FilterPath64, true, errorText, deadline);
      platform::clock::Sleep(kSettleMs);
    }
    // On success, errors from failed re-adds during the checks are dropped.
    if (result) errorText.clear();
    else if (errorText.empty()) errorText = "appcmd未列出已登记的过滤器";
  }
  PumpMessages();
  return result;
}
}  // namespace

void SetUpFilterGlobals() {
  const std::string folder = ProgramFolder() + "/";
  const std::string word = GetBuiltinText();
  g_FilterPath = folder + "iis/" + word + filter_module::kModuleEnding32;
  g_FilterName = word + "ip";
  g_OsCode = GetOsVersionCode();
  g_Is64 = IsWindows64();
  g_FilterPath64 = folder + "iis/" + word + filter_module::kModuleEnding64;
  g_FilterName64 = word + "ip64";
  // A system without the 64-bit module is handled as 32-bit.
  if (!FileExistsByDir(g_FilterPath64)) g_Is64 = false;
}

bool LoadIsapi(std::string& errorText) {
  if (!FileExistsByDir(g_FilterPath)) {
    errorText = "组件不存在（" + g_FilterPath + "),请检查。";
    return false;
  }
  // Codes below 60 other than 50–52, such as 0 or -1 from an unrecognised platform, are reported
  // as unknown.
  if (g_OsCode < 60) {
    if (g_OsCode != 50 && g_OsCode != 51 && g_OsCode != 52) {
      errorText = kUnknownOs;
      return false;
    }
    // A name that is listed already is registered: success on every version.
    AdsiInstall r = InstallFilterByAdsi(g_FilterName, g_FilterPath, errorText);
    // On code 52 any result except Failed counts as success; on 50 and 51 only Registered or
    // AlreadyListed do.
    if (g_OsCode == 52) return r != AdsiInstall::Failed;
    return r == AdsiInstall::Registered || r == AdsiInstall::AlreadyListed;
  }
  return LoadByAppcmd(errorText);
}

bool UnloadIsapi(std::string& errorText) {
  // Fills in the OS code when SetUpFilterGlobals has not run, so the version choice still works;
  // the names still come from the globals.
  if (g_OsCode == 0) g_OsCode = GetOsVersionCode();
  if (g_OsCode == 50 || g_OsCode == 51 || g_OsCode == 52)
    return UninstallFilterByAdsi(g_FilterName, g_FilterPath, errorText);
  if (g_OsCode < 60) {
    errorText = kUnknownOs;
    return false;
  }
  // One deadline covers both removals. The 64-bit error is used only when the 32-bit removal left
  // no error text.
  const CAppcmdDeadline deadline = CAppcmdDeadline::In(kRegistrationTimeoutMs);
  bool result = RemoveFilterByAppcmd(g_FilterName, errorText, deadline);
  if (g_Is64) {
    platform::clock::Sleep(kSettleMs);
    std::string error64;
    if (!RemoveFilterByAppcmd(g_FilterName64, error64, deadline)) {
      result = false;
      if (errorText.empty()) errorText = error64;
    }
  }
  platform::clock::Sleep(kSettleMs);
  PumpMessages();
  return result;
}
