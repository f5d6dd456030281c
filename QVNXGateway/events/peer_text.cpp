/*
 * Builds the shown form of a peer's text byte by byte, measuring each piece before adding it so
 * that an escape is never split.
 */
#include "QVNXGateway/events/peer_text.h"

#include <algorithm>

#include "platform/base/strings.h"

namespace {

// The shown form of one byte.
void AppendShown(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    default: break;
  }
  if (byte >= 0x20 && byte != 0x7F) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  out += "\\x";
  qvnx::base::AppendHexByte(out, byte, /*upper=*/true);
}

}  // namespace

std::string PeerText(std::string_view text, size_t limit) {
  std::string out;
  out.reserve(std::min(text.size(), limit) + 8);
  std::string piece;
  for (size_t i = 0; i < text.size(); ++i) {
    piece.clear();
    AppendShown(piece, static_cast<unsigned char>(text[i]));
    // With limit 5, "abc\x01" has 3 characters and needs 4 more, so it stops at "abc". The mark
    // comes on top of the limit.
    if (out.size() + piece.size() > limit) {
      return out + " ...[cut, " + std::to_string(text.size()) + " bytes in all]";
    }
    out += piece;
  }
  return out;
}
