#include "tests/support/hex_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qvnx::testing {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& why) {
  std::fprintf(stderr, "hex fixture %s: %s\n", path.c_str(), why.c_str());
  std::abort();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string LoadHexFixture(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) Fail(path, "cannot be read");
  std::string bytes, line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      if (word.size() != 2 || HexValue(word[0]) < 0 || HexValue(word[1]) < 0) {
        Fail(path, "line " + std::to_string(line_no) + ": not a hex pair: " + word);
      }
      bytes.push_back(static_cast<char>(HexValue(word[0]) * 16 + HexValue(word[1])));
    }
  }
  return bytes;
}

std::string HexDump(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
    out += pair;
    out += (i % 16 == 15) ? '\n' : ' ';
  }
  return out;
}

}  // namespace qvnx::testing
