/*
 * Checks the escaping of control bytes and the cut at the limit, including the edge where the
 * shown text fits exactly.
 */
#include "QVNXGateway/events/peer_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PeerText, ControlBytesAreShownEscapedAndOtherBytesStay) {
  struct Case {
    // Held as std::string so that a case can contain a NUL; such a case gives its length, as the
    // text would otherwise end at the NUL.
    std::string text;
    std::string shown;
  } const cases[] = {
      {"250 Message Sent Successfully", "250 Message Sent Successfully"},
      {"", ""},
      {"a\tb\r\nc", "a\\tb\\r\\nc"},
      {std::string("\x1b[31mred\x1b[0m", 12), "\\x1B[31mred\\x1B[0m"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7F"},
      {"caf\xe9 \x80 C:\\path", "caf\xe9 \x80 C:\\path"},  // code-page letters and backslashes stay
  };
  for (const Case& c : cases) EXPECT_EQ(PeerText(c.text), c.shown);
}

TEST(PeerText, LongTextIsCutAtTheLimitWithAMark) {
  const std::string four_mb(4u << 20, 'x');
  EXPECT_EQ(PeerText(four_mb), std::string(kPeerTextLimit, 'x') + " ...[cut, 4194304 bytes in all]");
  EXPECT_EQ(PeerText(std::string(kPeerTextLimit, 'y')), std::string(kPeerTextLimit, 'y')) << "the limit itself is whole";
  // Escapes count as shown; one that would pass the limit is left out whole.
  EXPECT_EQ(PeerText("abc\x01", 5), "abc ...[cut, 4 bytes in all]");
  // Each NUL is shown as four characters, so 256 of them fill the 1024 exactly before the mark.
  EXPECT_EQ(PeerText(std::string(3000, '\0')).size(), 1024u + std::string(" ...[cut, 3000 bytes in all]").size());
}

}  // namespace
