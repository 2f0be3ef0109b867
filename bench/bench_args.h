#pragma once
// The numbers a benchmark takes on its command line, in order, each within its bounds: a
// value out of them would only end in a division by zero or a machine out of memory.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

namespace bench {

struct Number {
  const char* name;
  long long low, high;
  long long value;  // the default until the command line names one
};

// Reads argv[1..] into numbers. --help (or -h) prints the usage and gives 0; a value that
// is not a whole number within its bounds, or an argument too many, says why and gives 2;
// otherwise -1: go on with the numbers.
inline int ReadNumbers(int argc, char** argv, std::span<Number> numbers) {
  const char* slash = std::strrchr(argv[0], '/');
  const char* program = slash ? slash + 1 : argv[0];
  std::string usage = std::string("usage: ") + program;
  for (const Number& n : numbers) usage += std::string(" [") + n.name + "]";
  usage += "\n";
  for (const Number& n : numbers)
    usage += "  " + std::string(n.name) + ": " + std::to_string(n.low) + "-" + std::to_string(n.high) +
             " (default " + std::to_string(n.value) + ")\n";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage.c_str(), stdout);
      return 0;
    }
  }
  if (static_cast<size_t>(argc - 1) > numbers.size()) {
    std::fprintf(stderr, "%s: %s: one argument too many\n%s", program, argv[numbers.size() + 1], usage.c_str());
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    Number& n = numbers[static_cast<size_t>(i - 1)];
    const char* text = argv[i];
    const char* end = text + std::strlen(text);
    long long v = 0;
    auto [at, ec] = std::from_chars(text, end, v);
    if (text == end || ec != std::errc() || at != end || v < n.low || v > n.high) {
      std::fprintf(stderr, "%s: %s %s: not a number from %lld to %lld\n%s", program, n.name, text, n.low, n.high,
                   usage.c_str());
      return 2;
    }
    n.value = v;
  }
  return -1;
}

}  // namespace bench
