// The layer's lines reach a program's sink as GBK, once however often they repeat.
#include "platform/notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Notice, TheSinkGetsGbkOnceForARepeatedLine) {
  std::vector<std::string> lines;
  platform::notice::SetSink([&](const std::string& t) { lines.push_back(t); });
  // A path is the system's GBK text ("数据"), and stays so on the way to the sink.
  const std::string gbk = "lock /srv/数据/a.lock: not a plain file, refused";
  for (const std::string& text : {gbk, gbk, std::string("plain ascii"), std::string("plain ascii")})
    platform::notice::Write(text);
  platform::notice::SetSink(nullptr);
  const std::vector<std::string> want = {gbk, "plain ascii"};
  EXPECT_EQ(lines, want);
}
