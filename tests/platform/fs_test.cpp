/*
 * Exercises the platform file layer: Windows-style wildcard matching and sorted listing, results
 * given as Windows error codes, all-or-nothing replace, and lock files. Replace writes to a
 * temporary name with random hex digits, then renames it. It also clears temporaries left by
 * processes that have died, and it never writes through a link. Failures are injected through a
 * fault table armed by a Guard, whose scope limits them. A Guard can fail chosen calls by kind,
 * path part or call count, cut writes short, or end the process at a call.
 */
#include "platform/faults.h"
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/faults.h"
#include "platform/ipc_files.h"
#include "platform/notice.h"
#include "platform/textconv.h"
#include "tests/support/other_account.h"
#include "tests/support/temp_install.h"

namespace fs = platform::fs;
using platform::faults::Kind;

TEST(Fs, WindowsWildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool want;
  } cases[] = {
      {"*.log", "qor2016-9-9.log", true}, {"*.log", "QOR.LOG", true},  {"*.log", "a.log.bak", false},
      {"*.*", "noext", true},             {"*", ".hidden", true},      {"qor*.log", "qorx.log", true},
      {"qor*.log", "xqor.log", false},    {"a?c", "abc", true},        {"a?c", "ac", false},
      {"name.*", "name", true},           {"name.*", "name.txt", true}, {"*.db", "iplib.db", true},
  };
  // "*" also matches a leading dot, matching ignores case, "name.*" accepts a name with no
  // extension, and "?" stands for exactly one character.
  for (const auto& c : cases) EXPECT_EQ(fs::WildcardMatch(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
}

TEST(Fs, ListIsSortedAndFiltered) {
  qortest::TempInstall inst;
  std::string d = inst.ProgramDir() + "x";
  EXPECT_EQ(fs::MakeDir(d), fs::kOk);
  // A name is GBK inside the system and UTF-8 to the OS.
  for (const char* n : {"b.log", "a.LOG", "c.txt", "网站.log"}) EXPECT_EQ(fs::WriteFile(d + "/" + n, "1"), fs::kOk);
  // Checks on disk that the file exists under its UTF-8 name, outside the file layer.
  EXPECT_EQ(::access((platform::GbkToUtf8(d) + "/\xE7\xBD\x91\xE7\xAB\x99.log").c_str(), F_OK), 0);
  std::vector<fs::Entry> out;
  // Only the three names matching "*.log" are returned, ignoring case, and they are sorted by name
  // with the GBK name last.
  ASSERT_TRUE(fs::List(d, "*.log", out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].name, "a.LOG");
  EXPECT_EQ(out[1].name, "b.log");
  EXPECT_EQ(out[2].name, "网站.log");
  // Listing a missing directory returns false.
  EXPECT_FALSE(fs::List(d + "/none", "*", out));
}

TEST(Fs, DeleteGivesWindowsCodes) {
  qortest::TempInstall inst;
  std::string base = inst.ProgramDir();
  EXPECT_EQ(fs::WriteFile(base + "f", "1"), fs::kOk);
  EXPECT_EQ(fs::DeleteFile(base + "f"), fs::kOk);
  // A second delete reports file-not-found, and a missing parent directory reports path-not-found.
  EXPECT_EQ(fs::DeleteFile(base + "f"), fs::kFileNotFound);
  EXPECT_EQ(fs::DeleteFile(base + "nodir/f"), fs::kPathNotFound);
  EXPECT_EQ(fs::DeleteFile(base + "iis"), fs::kAccessDenied);
  // MakeDir creates no parents, while MakeDirs does. MakeDir on a directory that already exists
  // still returns kOk.
  EXPECT_EQ(fs::MakeDir(base + "a/b"), fs::kPathNotFound);
  EXPECT_EQ(fs::MakeDirs(base + "a/b"), fs::kOk);
  EXPECT_EQ(fs::MakeDir(base + "a/b"), fs::kOk);
}

TEST(Fs, ReplaceIsAllOrNothing) {
  qortest::TempInstall inst;
  std::string path = inst.ProgramDir() + "store";
  ASSERT_EQ(fs::ReplaceFile(path, "old"), fs::kOk);
  // Each step of the replace fails in turn with EIO. The failure is returned with its errno, and
  // the old content survives.
  for (Kind failing : {Kind::Open, Kind::Write, Kind::Fsync, Kind::Close, Kind::Rename}) {
    {
      platform::faults::Guard faults;
      // "store" limits the fault to calls on paths containing it.
      faults.Fail(failing, EIO, "store");
      const fs::Result rc = fs::ReplaceFile(path, "new");
      EXPECT_NE(rc, fs::kOk) << int(failing);
      EXPECT_EQ(rc.Errno(), EIO) << int(failing);
    }
    std::string data;
    ASSERT_EQ(fs::ReadFile(path, data), fs::kOk);
    EXPECT_EQ(data, "old");
  }
  std::vector<fs::Entry> left;
  (void)fs::List(inst.ProgramDir(), "store.tmp*", left);
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(fs::ReplaceFile(path, "new"), fs::kOk);
  EXPECT_EQ(fs::FileSize(path), 3);
}

TEST(Fs, AppendAndReadFaults) {
  qortest::TempInstall inst;
  std::string path = inst.ProgramDir() + "a";
  // true appends, so two writes leave "12".
  EXPECT_EQ(fs::WriteFile(path, "1", true), fs::kOk);
  EXPECT_EQ(fs::WriteFile(path, "2", true), fs::kOk);
  std::string data;
  EXPECT_EQ(fs::ReadFile(path, data), fs::kOk);
  EXPECT_EQ(data, "12");
  {
    platform::faults::Guard faults;
    faults.Fail(Kind::Open, EACCES);
    EXPECT_EQ(fs::ReadFile(path, data), fs::kAccessDenied);
    // Mid-file: what was read is not handed out as the whole file.
    faults.Fail(Kind::Read, EIO);
    data = "stale";
    const fs::Result rc = fs::ReadFile(path, data);
    EXPECT_EQ(rc, fs::kReadFault);
    EXPECT_EQ(rc.Errno(), EIO);
    EXPECT_EQ(data, "");
  }
  // Reading a directory reports access denied.
  EXPECT_EQ(fs::ReadFile(inst.ProgramDir(), data), fs::kAccessDenied);
  // A fifo in a file's place (config.db, a log) is neither waited for nor read or written.
  const std::string fifo = inst.ProgramDir() + "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(fs::ReadFile(fifo, data), fs::kNotRegularFile);
  EXPECT_EQ(fs::AppendWhole(fifo, "x"), fs::kNotRegularFile);
  time_t born = 0;
  // Birth time is available only on file systems that keep it, so the expectation follows that
  // check.
  const bool kept = qortest::KeepsCreationTime(path);
  EXPECT_EQ(fs::BirthTime(path, born), kept);
  EXPECT_TRUE(!kept || born > 0);
  EXPECT_FALSE(fs::BirthTime(path + "x", born));
}

TEST(Fs, OtherOpenersSeesAWriterThatOpenedBeforeARename) {
  qortest::TempInstall inst;
  std::string path = inst.ProgramDir() + "iis.log", moved = path + ".work";
  FILE* writer = fopen(path.c_str(), "a");
  ASSERT_NE(writer, nullptr);
  // The FILE stays open on the moved file, so OtherOpeners sees it. After fclose it sees none, and
  // for the old name, which no longer exists, it reports Unknown.
  ASSERT_EQ(fs::Rename(path, moved), fs::kOk);
  EXPECT_EQ(fs::OtherOpeners(moved), fs::Openers::Some);
  fclose(writer);
  EXPECT_EQ(fs::OtherOpeners(moved), fs::Openers::None);
  EXPECT_EQ(fs::OtherOpeners(path), fs::Openers::Unknown);
}

namespace {
// A pid that no process has: a child that has ended and been reaped.
pid_t DeadPid() {
  // The child exits at once and the parent reaps it, so its pid no longer belongs to a running
  // process.
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}
}  // namespace

TEST(Fs, ReplaceNeverWritesThroughALinkAtAGuessableName) {
  qortest::TempInstall inst;
  const std::string path = inst.ProgramDir() + "iis/log/state";
  const std::string target = inst.Base() + "target";
  ASSERT_EQ(fs::WriteFile(target, "untouched"), fs::kOk);
  // Every name the old scheme could pick next for this process.
  const std::string pid = std::to_string(getpid());
  // Links to the target are planted at 300 temporary names built from this process's pid and a
  // counter.
  for (int n = 0; n < 300; ++n) symlink(target.c_str(), (path + ".tmp" + pid + "_" + std::to_string(n)).c_str());

  std::vector<std::string> seen;
  {
    platform::faults::Guard faults;
    // On each write, records the temporary files that exist as regular files, which captures the
    // name each replace chose. The empty Fault lets the call go on normally.
    faults.When([&](const platform::faults::Call& c) {
      std::vector<fs::Entry> entries;
      if (c.kind == Kind::Write && fs::List(inst.ProgramDir() + "iis/log", "state.tmp*", entries))
        for (const auto& e : entries) {
          struct stat st;
          if (lstat((inst.ProgramDir() + "iis/log/" + e.name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            seen.push_back(e.name);
        }
      return platform::faults::Fault{};
    });
    ASSERT_EQ(fs::ReplaceFile(path, "one"), fs::kOk);
    ASSERT_EQ(fs::ReplaceFile(path, "two"), fs::kOk);
  }

  std::string data;
  ASSERT_EQ(fs::ReadFile(target, data), fs::kOk);
  EXPECT_EQ(data, "untouched");
  ASSERT_EQ(fs::ReadFile(path, data), fs::kOk);
  EXPECT_EQ(data, "two");
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // Each temporary name carries 16 random hex digits after the pid, and no two agree.
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& name : seen) {
    const std::string prefix = "state.tmp" + pid + "_";
    ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    EXPECT_EQ(name.size(), prefix.size() + 16) << name;
  }
  // Two replaces used two different names, and neither went through a link, since the target is
  // untouched.
  EXPECT_NE(seen[0], seen[1]);
}

TEST(Fs, AReplaceClearsWhatKilledReplacesOfItsOwnPathLeft) {
  qortest::TempInstall inst;
  const std::string dir = inst.ProgramDir() + "iis/";
  const std::string dead = std::to_string(DeadPid());
  const std::string mine = std::to_string(getpid());
  // Temporaries of the dead pid with a decimal or 16-hex suffix are removed by the next replace of
  // config.db.
  const std::vector<std::string> stale = {"config.db.tmp" + dead + "_7", "config.db.tmp" + dead + "_0123456789abcdef"};
  const std::vector<std::string> kept = {
      "config.db.tmp" + mine + "_8",          // a save of a process that still runs
      "config.db.tmp" + dead + "_9",          // locked: a writer is still at it
      "config.ini.tmp" + dead + "_1",         // another file's
      "config.db.tmpx", "config.db.tmp" + dead + "_zz", "config.db.bak",  // not the replace's names
  };
  for (const auto& n : stale) ASSERT_EQ(fs::WriteFile(dir + n, "half"), fs::kOk);
  for (const auto& n : kept) ASSERT_EQ(fs::WriteFile(dir + n, "keep"), fs::kOk);
  // An exclusive flock on one of the dead pid's files marks it as still in use, so the replace
  // leaves it alone.
  int held = open((dir + kept[1]).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  ASSERT_EQ(fs::ReplaceFile(dir + "config.db", "whole"), fs::kOk);
  for (const auto& n : stale) EXPECT_FALSE(fs::Exists(dir + n)) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::Exists(dir + n)) << n;
  close(held);
  // Once the lock is released, that file is stale too, and cleaning up removes exactly one.
  EXPECT_EQ(fs::RemoveStaleTemps(dir + "config.db"), 1) << "the lock was given up, the pid is gone";
}

TEST(Fs, ALockFileIsPrivateAndTheWaitForItEnds) {
  qortest::TempInstall inst;
  const std::string lock = inst.MachineRoot() + "hive.lock";
  bool ran = false;
  ASSERT_TRUE(fs::WithLock(lock, [&] { ran = true; }));
  EXPECT_TRUE(ran);
  struct stat st;
  ASSERT_EQ(stat(lock.c_str(), &st), 0);
  // The lock file is created with mode 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "another account could open the lock file and hold it";

  // Held elsewhere: the wait is bounded and fn never runs.
  int other = open(lock.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  std::vector<std::string> notes;
  platform::notice::SetSink([&](const std::string& t) { notes.push_back(t); });
  fs::LockOptions brief;
  // A 20 ms wait on a lock held elsewhere gives up: WithLock returns false, fn does not run, and
  // one notice naming the lock path is emitted.
  brief.waitMs = 20;
  ran = false;
  EXPECT_FALSE(fs::WithLock(lock, [&] { ran = true; }, brief));
  platform::notice::SetSink(nullptr);
  EXPECT_FALSE(ran);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find(lock), std::string::npos);
  close(other);

  // A link is never followed.
  const std::string target = inst.Base() + "target";
  ASSERT_EQ(fs::WriteFile(target, "x"), fs::kOk);
  chmod(target.c_str(), 0644);
  ASSERT_EQ(symlink(target.c_str(), (inst.MachineRoot() + "link.lock").c_str()), 0);
  // Locking through a link fails, and the target's mode stays 0644.
  EXPECT_FALSE(fs::WithLock(inst.MachineRoot() + "link.lock", [] {}));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(Fs, ALockThatGoesWithItsWriteLeavesNoFileAndStillExcludes) {
  qortest::TempInstall inst;
  const std::string lock = inst.ProgramDir() + "iis/config.ini.lock";
  fs::LockOptions once;
  // removeAfter deletes the lock file after each use.
  once.removeAfter = true;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::vector<std::thread> threads;
  // Four threads take the lock 50 times each. inside rises above zero only if two holders overlap.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        fs::WithLock(lock, [&] {
          if (inside.fetch_add(1) != 0) overlap = true;
          inside.fetch_sub(1);
        }, once);
    });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlap.load());
  // No lock file is left once every thread has finished.
  EXPECT_FALSE(fs::Exists(lock));
}

TEST(Fs, AnotherAccountCannotHoldALockOfTheSystem) {
  // Skipped unless the test can act as another account.
  if (!qortest::CanSwitchAccounts()) GTEST_SKIP() << "needs root to act as another account";
  qortest::TempInstall inst;
  qortest::OpenWayFor(inst.MachineRoot() + "registry/x");
  EXPECT_EQ(fs::MakeDirs(inst.MachineRoot() + "registry"), fs::kOk);
  const std::string lock = inst.MachineRoot() + "registry/HKLM.hive.lock";
  // The lock file created here can then not be held by the other account.
  ASSERT_TRUE(fs::WithLock(lock, [] {}));
  qortest::HeldByNobody other;
  EXPECT_FALSE(other.Hold(lock));
}

// The fault table: counted modes, the count, a cut write, and the guard's reset.
TEST(FaultTable, CountedModesStrikeTheNthCall) {
  qortest::TempInstall inst;
  const std::string path = inst.ProgramDir() + "f";
  using platform::faults::Guard;
  uint64_t calls = 0;
  {
    Guard g;
    ASSERT_EQ(fs::WriteFile(path, "abc"), fs::kOk);
    // One WriteFile makes three counted calls: open, write and close.
    calls = g.Calls();  // open, write, close
  }
  ASSERT_EQ(calls, 3u);
  const struct {
    const char* what;
    std::function<void(Guard&)> arm;
    bool failsFirst, failsSecond;
  } cases[] = {
      {"once", [](Guard& g) { g.FailAt(2, ENOSPC); }, true, false},
      {"from then on", [](Guard& g) { g.FailFrom(2, ENOSPC); }, true, true},
      {"past the end", [&](Guard& g) { g.FailAt(2 * calls + 1, ENOSPC); }, false, false},
      {"only counted kinds", [](Guard& g) {
         g.Only([](const platform::faults::Call& c) { return c.kind == Kind::Close; });
         g.FailAt(1, EIO);
       }, true, false},
  };
  for (const auto& c : cases) {
    Guard g;
    c.arm(g);
    EXPECT_EQ(fs::WriteFile(path, "first") != fs::kOk, c.failsFirst) << c.what;
    EXPECT_EQ(fs::WriteFile(path, "second") != fs::kOk, c.failsSecond) << c.what;
  }
  // The guard is gone: nothing strikes any more.
  EXPECT_EQ(fs::WriteFile(path, "after"), fs::kOk);
}

// The checks, locks, modes and folders behind the file operations ask the table too.
TEST(FaultTable, EveryCallOfTheFilesAndSharedFoldersStrikes) {
  qortest::TempInstall inst;
  const std::string path = inst.ProgramDir() + "f";
  ASSERT_EQ(fs::WriteFile(path, "x"), fs::kOk);
  const struct {
    Kind kind;
    const char* pathPart;
    std::function<bool()> failed;
  } cases[] = {
      {Kind::Stat, "/f", [&] { return !fs::Exists(path); }},
      {Kind::Stat, "/f", [&] { return fs::InFile().Open(path) != fs::kOk; }},
      {Kind::Lock, "f.lock", [&] { return !fs::WithLock(path + ".lock", [] {}); }},
      {Kind::MakeDir, "locks", [] { return platform::ipc::PrivateFolder().empty(); }},
      {Kind::Chmod, "ipc", [&] {
         struct stat st;
         // The shared ipc folder must carry mode 01777. A failed chmod leaves a different mode
         // while the folder still exists.
         return !platform::ipc::Folder().empty() && ::stat((inst.MachineRoot() + "ipc").c_str(), &st) == 0 &&
                (st.st_mode & 07777) != 01777;
       }},
  };
  for (const auto& c : cases) {
    platform::faults::Guard g;
    g.Fail(c.kind, EIO, c.pathPart);
    EXPECT_TRUE(c.failed()) << int(c.kind) << " " << c.pathPart;
  }
}

TEST(FaultTable, ExitEndsTheProcessAtTheCallAndACutWriteLandsItsPart) {
  qortest::TempInstall inst;
  const std::string path = inst.ProgramDir() + "f";
  // The child ends at its first write after landing 4 bytes, with kExitStatus. The parent then
  // finds those 4 bytes in the file.
  pid_t pid = fork();
  if (pid == 0) {
    platform::faults::Guard g;
    g.Only([](const platform::faults::Call& c) { return c.kind == Kind::Write; });
    g.ExitAt(1, /*land=*/4);
    (void)fs::WriteFile(path, "abcdefgh");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), platform::faults::kExitStatus);
  std::string data;
  ASSERT_EQ(fs::ReadFile(path, data), fs::kOk);
  EXPECT_EQ(data, "abcd");

  // Cut short without an exit: the bytes land, the write fails, and so does the file's write.
  platform::faults::Guard g;
  g.When([](const platform::faults::Call& c) {
    // Every write lands 2 bytes and then fails with ENOSPC. The write fails as kWriteFault
    // carrying that errno, and the 2 bytes stay on disk.
    return c.kind == Kind::Write ? platform::faults::Fault::Fail(ENOSPC, 2) : platform::faults::Fault{};
  });
  const fs::Result rc = fs::WriteFile(path, "xyz");
  EXPECT_EQ(rc, fs::kWriteFault);
  EXPECT_EQ(rc.Errno(), ENOSPC);
  // Disarms the guard before the read so the contents can be checked.
  g.Reset();
  ASSERT_EQ(fs::ReadFile(path, data), fs::kOk);
  EXPECT_EQ(data, "xy");
}
