#include "common/errors/error_text.h"

#include <map>

#include "platform/base/hresult.h"
#include "platform/base/strings.h"
#include "platform/directory/directory.h"

namespace {

// Message texts of the system table, for the codes the tools meet (Win32 codes by number).
const std::map<uint32_t, const char*>& Win32Texts() {
  static const std::map<uint32_t, const char*> texts = {
      {1, "Incorrect function."},
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {5, "Access is denied."},
      {6, "The handle is invalid."},
      {8, "Not enough storage is available to process this command."},
      {13, "The data is invalid."},
      {14, "Not enough storage is available to complete this operation."},
      {32, "The process cannot access the file because it is being used by another process."},
      {53, "The network path was not found."},
      {67, "The network name cannot be found."},
      {80, "The file exists."},
      {87, "The parameter is incorrect."},
      {1060, "The specified service does not exist as an installed service."},
      {1062, "The service has not been started."},
      {1225, "The remote system refused the network connection."},
      {1326, "Logon failure: unknown user name or bad password."},
      {1722, "The RPC server is unavailable."},
      {5010, "The object already exists."},
      {8202, "The specified directory service attribute or value does not exist."},
      {8203, "The attribute syntax specified to the directory service is invalid."},
      {8204, "The attribute type specified to the directory service is not defined."},
      {8205, "The specified directory service attribute or value already exists."},
      {8206, "The directory service is busy."},
      {8207, "The directory service is unavailable."},
      {8212, "The requested operation did not satisfy one or more constraints associated with the class of the "
             "object."},
      {8213, "The requested operation can be performed only on a leaf object."},
      {8224, "An operations error occurred."},
      {8239, "A constraint violation occurred."},
      {8240, "There is no such object on the server."},
      {8242, "An invalid dn syntax has been specified."},
      {8245, "The server is unwilling to process the request."},
      {8247, "A naming violation has occurred."},
      {8250, "The server is not operational."},
      {8341, "A directory service error has occurred."},
  };
  return texts;
}

// Texts of HRESULTs outside the Win32 facility.
const std::map<uint32_t, const char*>& ComTexts() {
  static const std::map<uint32_t, const char*> texts = {
      {0x80004001u, "Not implemented"},
      {0x80004002u, "No such interface supported"},
      {0x80004003u, "Invalid pointer"},
      {0x80004004u, "Operation aborted"},
      {0x80004005u, "Unspecified error"},
      {0x8000FFFFu, "Catastrophic failure"},
  };
  return texts;
}

}  // namespace

bool SystemMessageText(uint32_t code, std::string& text) {
  const char* found = nullptr;
  if ((code & 0xFFFF0000u) == 0) {
    auto it = Win32Texts().find(code);
    if (it != Win32Texts().end()) found = it->second;
  } else if (HRESULT_FACILITY(static_cast<HRESULT>(code)) == FACILITY_WIN32 && (code & 0x80000000u) != 0) {
    auto it = Win32Texts().find(code & 0xFFFF);
    if (it != Win32Texts().end()) found = it->second;
  } else {
    auto it = ComTexts().find(code);
    if (it != ComTexts().end()) found = it->second;
  }
  if (found == nullptr) return false;
  text = std::string(found) + "\r\n";
  return true;
}

std::string GetErrorText(uint32_t code) {
  std::string system_text;
  std::string out = SystemMessageText(code, system_text)
                        ? system_text + " (0x" + qvnx::base::Format("%08x", code) + ")"
                        : qvnx::base::Format("Error Code %x was returned.", code);
  uint32_t extended = 0;
  std::string text, provider;
  if (qvnx::directory::GetLastExtendedError(extended, text, provider) && extended != 13 && !text.empty()) {
    out += "\r\n\r\nExtended Error Data: " + provider + ", " + text;
  }
  return out;
}

std::string ComposeDirectoryError(uint32_t code, const std::string& operation, const char* advice) {
  std::string message = operation;
  if (code != 0) message += "  " + GetErrorText(code);
  if (advice != nullptr) message += std::string("\r\n\r\n") + advice;
  return message;
}
