/*
 * Turns bytes into Base64 text and back with one call to OpenSSL's block coder, into a buffer
 * sized beforehand and cut to the real length afterwards.
 */
#include "platform/base/base64.h"

#include <openssl/evp.h>

#include "platform/base/strings.h"

namespace qvnx::base {

namespace {

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  // Three bytes give four characters, and so does a partial last group: 4 bytes give 4 * (6 / 3) =
  // 8. The coder's closing NUL lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  if (bytes.empty()) return out;
  const int n = EVP_EncodeBlock(Bytes(out), Bytes(bytes), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
  text = Trim(text);
  if (text.size() % 4 != 0) return false;
  std::string bytes(3 * (text.size() / 4), '\0');
  if (!text.empty()) {
    const int n = EVP_DecodeBlock(Bytes(bytes), Bytes(text), static_cast<int>(text.size()));
    if (n < 0) return false;
    // The block coder counts the bytes of the padding too.
    const size_t pad = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    // "TQ==" decodes to n = 3; less 2 for the padding, the one byte "M" is left.
    bytes.resize(static_cast<size_t>(n) - pad);
  }
  out = std::move(bytes);
  return true;
}

}  // namespace qvnx::base
