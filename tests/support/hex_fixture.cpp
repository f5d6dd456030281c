/*
 * Converts annotated hex text to raw bytes and raw bytes back to hex text for tests.
 */
#include "tests/support/hex_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/strings.h"

namespace qvnx::testing {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& why) {
  std::fprintf(stderr, "hex fixture %s: %s\n", path.c_str(), why.c_str());
  std::abort();
}

}  // namespace

std::string LoadHexFixture(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) Fail(path, "cannot be read");
  std::string bytes, line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    // Without a "#" find gives npos, and substr then keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      std::string byte;
      // The size is checked as well, so a run such as "0a0b" is refused instead of passing as two
      // bytes.
      if (word.size() != 2 || !base::HexDecode(word, byte)) {
        Fail(path, "line " + std::to_string(line_no) + ": not a hex pair: " + word);
      }
      bytes += byte;
    }
  }
  return bytes;
}

std::string HexDump(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The cast keeps bytes from 0x80 up at two digits; sign-extended, 0x80 would print as ffffff80
    // and not fit in `pair`.
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
    out += pair;
    out += (i % 16 == 15) ? '\n' : ' ';
  }
  return out;
}

}  // namespace qvnx::testing
