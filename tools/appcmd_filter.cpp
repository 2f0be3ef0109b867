/*
 * Builds appcmd command lines that add, remove and list ISAPI filters, and runs them. Each line
 * becomes parameters by stripping the command name, and the mapped appcmd program runs with a wait
 * capped by the time left on a shared deadline. A failed start, a timeout or an unaccepted exit
 * code becomes error text. One CAppcmdDeadline made by In is passed to every step, so once it runs
 * out, later steps report they were not executed and start nothing.
 */
#include "tools/appcmd_filter.h"

#include <algorithm>
#include <cstdio>
#include <thread>  // std::chrono clocks; <chrono> itself has a literal with no GBK form

#include "platform/gbk.h"
#include "platform/iis.h"
#include "platform/iis_appcmd.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tools/windows_info.h"

namespace iis = platform::iis;

namespace {

// Empty or space-only names are refused before any command runs, and no error text is set for
// them.
bool IsBlank(const std::string& name) { return gbk::Trim(name, " ").empty(); }

long long SteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Runs a command line of the tool; exit code 0 and okCode count as success.
bool RunLine(const std::string& line, int okCode, std::string& errorText, const CAppcmdDeadline& deadline,
             std::string* output = nullptr) {
  const std::string command = AppcmdCommandName();
  if (deadline.Passed()) {
    errorText = "登记未在限定时间内完成，未执行：" + line;
    return false;
  }
  // line must begin with AppcmdCommandName(); the rest becomes the parameters, e.g. " set config
  // /section:isapiFilters /-[name='qorip']".
  std::string parameters = line.substr(command.size());
  // Each run waits at most kAppcmdTimeoutMs even when more of the deadline is left, and never past
  // the deadline.
  long long waitMs = std::min(kAppcmdTimeoutMs, deadline.RemainingMs());
  iis::AppcmdRun run = iis::RunAppcmd(AppcmdProgramFile(), parameters, waitMs);
  if (!run.started) {
    errorText = "无法启动" + command;
    return false;
  }
  if (run.timedOut) {
    errorText = "appcmd未在限定时间内结束：" + line;
    return false;
  }
  // A run that did not exit, or exited with a code other than 0 or okCode, is reported with its
  // exit code.
  if (!run.exited || (run.exitCode != 0 && run.exitCode != okCode)) {
    char text[64];
    std::snprintf(text, sizeof text, "appcmd执行失败，退出码：%d", run.exitCode);
    errorText = text;
    return false;
  }
  if (output) *output = run.output;
  return true;
}

}  // namespace

CAppcmdDeadline CAppcmdDeadline::In(long long ms) {
  CAppcmdDeadline d;
  // The requested length passes through the clock's scaling, so a scaled test run gets a shorter
  // bound.
  d.m_endMs = SteadyNowMs() + platform::clock::ScaledMs(ms);
  return d;
}

long long CAppcmdDeadline::RemainingMs() const {
  // A deadline with a negative end, as when In was never used, gives the full per-run wait.
  if (m_endMs < 0) return kAppcmdTimeoutMs;
  long long left = m_endMs - SteadyNowMs();
  return left < 0 ? 0 : left;
}

std::string AppcmdCommandName() { return GetSystemFolder() + "/inetsrv/appcmd.exe"; }

// The command line always names appcmd.exe, but the file that actually runs is whatever
// MapProgramName gives for that name in inetsrv.
std::string AppcmdProgramFile() {
  std::string dir = GetSystemFolder() + "/inetsrv/";
  return dir + platform::MapProgramName("appcmd.exe", dir);
}

std::string AddFilterCommandLine(const std::string& name, const std::string& path, bool is64) {
  // A path without a single quote is wrapped as '"path"', e.g. path='"C:/q/qorip.dll"'; a path
  // that contains one gets only double quotes.
  const std::string single = gbk::Find(path, '\'') == gbk::npos ? "'" : "";
  return AppcmdCommandName() + " set config /section:isapiFilters /+[name='" + name + "',path=" + single + "\"" +
         path + "\"" + single + (is64 ? ",preCondition='bitness64']" : ",preCondition='bitness32']");
}

std::string RemoveFilterCommandLine(const std::string& name) {
  return AppcmdCommandName() + " set config /section:isapiFilters /-[name='" + name + "']";
}

std::string ListFiltersCommandLine() { return AppcmdCommandName() + " list config /section:isapiFilters"; }

bool AddFilterByAppcmd(const std::string& name, const std::string& path, bool is64, std::string& errorText,
                       const CAppcmdDeadline& deadline) {
  if (IsBlank(name)) return false;
  // Without the outer single quotes, a comma or ']' in the path would end the value or the
  // bracket, so those paths are refused as well.
  const bool single = gbk::Find(path, '\'') != gbk::npos;
  if (gbk::Find(path, '"') != gbk::npos ||
      (single && (gbk::Find(path, ',') != gbk::npos || gbk::Find(path, ']') != gbk::npos))) {
    // The quote would end the quoted path inside the command line.
    errorText = "组件路径含有引号，无法登记（" + path + "）";
    return false;
  }
  // appcmd's duplicate exit code counts as success, so adding a filter that is already there does
  // not fail.
  return RunLine(AddFilterCommandLine(name, path, is64), iis::kAppcmdDuplicate, errorText, deadline);
}

bool RemoveFilterByAppcmd(const std::string& name, std::string& errorText, const CAppcmdDeadline& deadline) {
  if (IsBlank(name)) return false;
  // The not-listed exit code counts as success, so removing an absent filter does not fail.
  return RunLine(RemoveFilterCommandLine(name), iis::kAppcmdNotListed, errorText, deadline);
}

StringList ParseFilterList(const std::string& output) {
  StringList names;
  const std::string open = "<filter ", key = "name=\"";
  // Each case-blind "<filter " starts an element that runs to the next '>'. The name runs from '
  // name="' to the next quote, e.g. <filter name="a&amp;b" path="x"> gives a&b. Elements with no
  // name or no closing quote are skipped.
  for (size_t at = gbk::FindNoCase(output, open); at != gbk::npos; at = gbk::FindNoCase(output, open, at + 1)) {
    size_t end = gbk::Find(output, '>', at);
    std::string element = output.substr(at, end == gbk::npos ? gbk::npos : end - at);
    size_t k = gbk::FindNoCase(element, " " + key);
    if (k == gbk::npos) continue;
    size_t start = k + 1 + key.size();
    size_t close = gbk::Find(element, '"', start);
    if (close == gbk::npos) continue;
    std::string name = element.substr(start, close - start);
    gbk::ReplaceAll(name, "&quot;", "\"");
    gbk::ReplaceAll(name, "&lt;", "<");
    gbk::ReplaceAll(name, "&amp;", "&");
    names.push_back(name);
  }
  return names;
}

bool ListAppcmdFilters(StringList& names, std::string& errorText, const CAppcmdDeadline& deadline) {
  // Cleared first, so the list is empty whenever the run fails.
  names.clear();
  std::string output;
  if (!RunLine(ListFiltersCommandLine(), 0, errorText, deadline, &output)) return false;
  names = ParseFilterList(output);
  return true;
}
