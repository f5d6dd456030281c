// Readable texts of the kit's result and event codes.

#include <cstring>
#include <string_view>

#include "platform/base/strings.h"
#include "platform/smsc/smsc.h"

namespace qvnx::smsc {

namespace {

// One code and its text; the view refers to a string literal, so it lasts as long as the program.
struct CodeText {
  uint32_t code;
  std::string_view text;
};

// Event and result codes share this table because their values do not overlap, which lets one
// search serve both. The search stops at the first match, so a second entry for the same code
// would have no effect.
constexpr CodeText kTexts[] = {
    {kSxSuccess, "Success"},
    {kSxEvConnectConfirm, "Connect confirmation"},
    {kSxEvConnectReject, "Connect rejection"},
    {kSxEvConnectIndication, "Connect indication"},
    {kSxEvConnectResponse, "Connect response"},
    {kSxEvSendReject, "Send rejection"},
    {kSxEvReceiveReject, "Receive rejection"},
    {kSxEvReceivedPdu, "Received PDU"},
    {kSxEvDisconnectConfirm, "Disconnect confirmation"},
    {kSxEvDisconnectIndication, "Disconnect indication"},
    {kSxErrNotInitialized, "The SMSC kit is not initialised"},
    {kSxErrAlreadyInitialized, "The SMSC kit is already initialised"},
    {kSxErrConfig, "The kit configuration file is invalid or unreadable"},
    {kSxErrHandle, "Unknown connection handle"},
    {kSxErrDictio, "Unknown dictionary"},
    {kSxErrArgument, "Invalid argument"},
    {kSxErrKeyNotFound, "Key not found"},
    {kSxErrType, "Wrong value type"},
    {kSxErrRange, "Value too large for its field"},
    {kSxErrCommand, "Unknown or unsupported command id"},
    {kSxErrNotConnected, "The connection is not established"},
    {kSxErrNoMemory, "Out of memory"},
    {kSxErrSend, "The PDU could not be sent"},
    {kSxErrScheme, "Unknown retry scheme"},
    {kSxErrNotSupported, "Not supported: the kit makes outgoing connections only"},
    {kSxErrThread, "A kit thread could not be started"},
    {kSxErrOnKitThread, "Not allowed on a kit thread"},
    {kSxErrHostNotFound, "Host not found"},
    {kSxErrRefused, "Connection refused"},
    {kSxErrConnectTimeout, "Connection attempt timed out"},
    {kSxErrPeerClosed, "Connection closed by the remote side"},
    {kSxErrSocket, "Socket error"},
    {kSxErrMalformedPdu, "Malformed PDU"},
    {kSxErrPduLength, "Invalid PDU length"},
    {kSxErrUnknownCommand, "Unknown command id received"},
};

}  // namespace

// A code outside the table still gives a usable text with the number in eight hex digits:
// 0x40010012 becomes "Unknown result code 0x40010012".
std::string SxResultText(uint32_t code) {
  for (const CodeText& t : kTexts) {
    if (t.code == code) return std::string(t.text);
  }
  return base::Format("Unknown result code 0x%08x", code);
}

// No buffer size is passed, so the caller must supply kSxTextSize bytes. Only a null buffer fails;
// an unknown code still returns true with kSxSuccess and the fallback text.
bool sx_result_text(uint32_t code, char* buffer, uint32_t* result) {
  if (buffer == nullptr) {
    if (result != nullptr) *result = kSxErrArgument;
    return false;
  }
  std::string text = SxResultText(code);
  // Keeps one byte for the terminator: at most 255 bytes are copied, and the NUL lands at index
  // 255 at the latest. "Success" gives n = 7 and a NUL at buffer[7].
  size_t n = std::min<size_t>(text.size(), kSxTextSize - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  if (result != nullptr) *result = kSxSuccess;
  return true;
}

}  // namespace qvnx::smsc
