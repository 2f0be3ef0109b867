/*
 * Builds and tears down a throwaway install for one test: the constructor makes a unique folder
 * under /tmp holding the program folder (with iis/log and log) and a machine root, then points
 * QOR_PROGRAM_DIR and QOR_MACHINE_ROOT at them, saving any earlier values that the destructor
 * restores before it deletes the tree. The free functions find built programs and sources through
 * environment variables or the running program's own path, copy a built program into a folder, and
 * check whether a file system keeps creation times. A static initializer exports QOR_BIN_DIR when
 * it is unset, so programs the tests run inherit it.
 */
#include "tests/support/temp_install.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/textconv.h"

namespace qortest {

namespace fs = platform::fs;

TempInstall::TempInstall(const std::string& programFolder) {
  // mkdtemp rewrites the X's in place, so the template has to be a writable array; a null result
  // aborts the whole test program, since no later path would be valid.
  char tmpl[] = "/tmp/qortest.XXXXXX";
  char* dir = mkdtemp(tmpl);
  if (!dir) std::abort();
  // m_base keeps its trailing '/', so the other paths are plain concatenations, e.g.
  // /tmp/qortest.AbC123/ plus prog/ gives the program folder.
  m_base = std::string(dir) + "/";
  m_programDir = m_base + programFolder;
  m_machineRoot = m_base + "machine/";
  EXPECT_EQ(fs::MakeDirs(m_programDir + "iis/log"), fs::kOk);
  EXPECT_EQ(fs::MakeDirs(m_programDir + "log"), fs::kOk);
  EXPECT_EQ(fs::MakeDirs(m_machineRoot + "Windows/System32"), fs::kOk);
  // The had-flags tell an unset variable apart from one set to an empty value, so the destructor
  // can restore either state exactly.
  if (const char* p = std::getenv("QOR_PROGRAM_DIR")) {
    m_hadProgramDir = true;
    m_oldProgramDir = p;
  }
  if (const char* p = std::getenv("QOR_MACHINE_ROOT")) {
    m_hadMachineRoot = true;
    m_oldMachineRoot = p;
  }
  setenv("QOR_PROGRAM_DIR", platform::GbkToUtf8(m_programDir).c_str(), 1);
  setenv("QOR_MACHINE_ROOT", platform::GbkToUtf8(m_machineRoot).c_str(), 1);
}

TempInstall::~TempInstall() {
  // Each variable goes back to how it was found: set to its old value if it existed, removed if it
  // did not.
  if (m_hadProgramDir) setenv("QOR_PROGRAM_DIR", m_oldProgramDir.c_str(), 1);
  else unsetenv("QOR_PROGRAM_DIR");
  if (m_hadMachineRoot) setenv("QOR_MACHINE_ROOT", m_oldMachineRoot.c_str(), 1);
  else unsetenv("QOR_MACHINE_ROOT");
  // The trailing '/' is cut before removal; any value of QOR_KEEP_TEMP keeps the tree for
  // inspection, and a failed removal is ignored.
  if (!std::getenv("QOR_KEEP_TEMP")) (void)fs::RemoveTree(m_base.substr(0, m_base.size() - 1));
}

void TempInstall::WriteProgramFile(const std::string& relative, const std::string& content) const {
  std::string path = m_programDir + relative;
  // A failure to make the parent folders is only recorded, so the write still runs and reports its
  // own failure with the path.
  EXPECT_EQ(fs::MakeDirs(platform::ParentDir(path)), fs::kOk);
  ASSERT_EQ(fs::WriteFile(path, content), fs::kOk) << path;
}

std::string TempInstall::ReadProgramFile(const std::string& relative) const {
  std::string out;
  (void)fs::ReadFile(m_programDir + relative, out);
  return out;
}

void TempInstall::WriteMachineIni(const std::string& extraLines) const {
  // Extra lines come first: the first key of a name wins.
  std::string text =
      "[machine]\n" + extraLines +
      "os_platform=2\nos_major=6\nos_minor=1\nos_build=7601\n"
      "computer_name=QORTEST\nadmin_group=Administrators\n"
      "iis_generation=7\nadsi=1\nwmi=1\n"
      "system_drive_size=107374182400\nsystem_folder_created=1262304000\nprocessor_count=4\n"
      "time_zone=UTC\n";
  // A failed ASSERT here returns only from this method; the calling test goes on unless it checks
  // for fatal failures.
  ASSERT_EQ(fs::WriteFile(m_machineRoot + "machine.ini", text), fs::kOk);
}

std::string SelfExe() {
  char buf[4096];
  // The length readlink returns bounds the string, not a terminator; an error or zero length gives
  // an empty path.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string BinDir() {
  const char* p = std::getenv("QOR_BIN_DIR");
  std::string dir = p ? p : "";
  if (dir.empty()) {
    // Test programs are built into <build>/tests, the system's programs into <build>/bin.
    const std::string build = platform::ParentDir(platform::ParentDir(SelfExe()));
    // A build folder of "/" yields "/bin" rather than "//bin"; an empty result, such as for an
    // unknown program path, leaves dir empty.
    if (!build.empty()) dir = (build == "/" ? "" : build) + "/bin";
  }
  // Every non-empty result ends in '/', so callers append program names directly.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Unlike BinDir there is no fallback: an unset variable gives an empty string.
std::string SourceDir() {
  const char* p = std::getenv("QOR_SOURCE_DIR");
  std::string dir = p ? p : "";
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

namespace {
// The layer finds the service manager (qorsc) through QOR_BIN_DIR, and the programs
// pass it on: a test run by hand uses the programs of its own build tree.
const bool g_binDirSet = [] {
  // Runs once during static initialization; a non-empty QOR_BIN_DIR is left as it is, otherwise
  // the derived folder is exported for child programs.
  if (const char* p = std::getenv("QOR_BIN_DIR"); p && *p) return true;
  const std::string dir = BinDir();
  return !dir.empty() && setenv("QOR_BIN_DIR", dir.c_str(), 1) == 0;
}();
}  // namespace

std::string InstallProgram(const std::string& name, const std::string& dir) {
  // The program is read whole and written as a copy; a failed read or write returns an empty path,
  // which callers take as not built.
  std::string from = BinDir() + name, to = dir + name;
  std::string data;
  if (fs::ReadFile(from, data) != fs::kOk) return "";
  if (fs::WriteFile(to, data) != fs::kOk) return "";
  // Marks the copy executable (0755) so it can be spawned.
  chmod(platform::GbkToUtf8(to).c_str(), 0755);
  return to;
}

bool KeepsCreationTime(const std::string& path) {
  struct statx stx;
  // The birth time counts only when statx reports STATX_BTIME in its mask and the time is not
  // zero; a zero time is taken as not kept.
  return ::statx(AT_FDCWD, platform::GbkToUtf8(path).c_str(), 0, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME) &&
         (stx.stx_btime.tv_sec != 0 || stx.stx_btime.tv_nsec != 0);
}

}  // namespace qortest
