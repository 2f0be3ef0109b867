#pragma once
// The one pair of helpers where GBK text crosses to UTF-8 (widgets, console, OS names).
// Paths too: the system holds them in GBK, and the layer turns them into the OS's
// UTF-8 where it calls the OS, and back for what it reads from the OS.
#include <string>

namespace platform {

// Undecodable bytes become U+FFFD so that nothing is silently dropped.
std::string GbkToUtf8(const std::string& gbk);
// Characters without a GBK form become '?'.
std::string Utf8ToGbk(const std::string& utf8);

}  // namespace platform
