/*
 * Checks CQorFile::DeleteFile: it removes regular files whose path is at most 259 bytes, and
 * returns false leaving folders, missing or empty paths and 260-byte paths untouched. The second
 * test shows the byte count is taken in the system code page, not UTF-8.
 */
#include "common/qor_file.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/textconv.h"
#include "tests/support/temp_install.h"

namespace fs = platform::fs;

namespace {

TEST(QorFileTest, DeletesOnlyPlainFilesOfShellLength) {
  qortest::TempInstall install;
  const std::string dir = install.ProgramDir();
  // Paths of exactly 259 and 260 bytes.
  auto sized = [&](size_t total) { return dir + std::string(total - dir.size(), 'n'); };
  // The pair straddles the limit: the 259-byte file must go, the 260-byte one must stay.
  const std::string at259 = sized(259), at260 = sized(260);
  ASSERT_EQ(fs::WriteFile(dir + "log/qor2026-12-09.log", "line\n"), fs::kOk);
  ASSERT_EQ(fs::WriteFile(at259, "x"), fs::kOk);
  ASSERT_EQ(fs::WriteFile(at260, "x"), fs::kOk);
  struct Case {
    std::string path;
    bool deleted;
    bool existsAfter;
  } cases[] = {
      {dir + "log/qor2026-12-09.log", true, false},
      {dir + "log", false, true},        // a folder stays
      {dir + "log/", false, true},
      {dir + "missing.log", false, false},
      {at259, true, false},
      {at260, false, true},              // too long for the shell's buffer
      {"", false, false},
  };
  for (const auto& c : cases) {
    CQorFile f;
    EXPECT_EQ(f.DeleteFile(c.path), c.deleted) << c.path;
    // The empty path is never passed to Exists; it counts as absent.
    EXPECT_EQ(!c.path.empty() && fs::Exists(c.path), c.existsAfter) << c.path;
  }
}

TEST(QorFileTest, TheLimitCountsThePathInTheSystemsCodePage) {
  qortest::TempInstall install;
  // 50 + 30 characters: 240 bytes in UTF-8, 160 in GBK.
  std::string folder, name;
  for (int i = 0; i < 50; ++i) folder += "网";
  for (int i = 0; i < 30; ++i) name += "志";
  const std::string path = install.ProgramDir() + folder + "/" + name + ".log";
  // Together with the next assert, this puts the path over the limit in UTF-8 but within it as
  // GBK, so a successful delete proves GBK bytes are counted.
  ASSERT_GT(platform::GbkToUtf8(path).size(), 259u);
  ASSERT_LE(path.size(), 259u);
  EXPECT_EQ(fs::MakeDirs(install.ProgramDir() + folder), fs::kOk);
  ASSERT_EQ(fs::WriteFile(path, "x"), fs::kOk);
  EXPECT_TRUE(CQorFile().DeleteFile(path));
  EXPECT_FALSE(fs::Exists(path));
}

}  // namespace
