/*
 * Turns a failed directory read into one line of text, adding a plain reason when the code shows
 * that no answer came.
 */
#include "QVNXConsole/core/read_failure.h"

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/directory/directory_errors.h"

namespace qvnx::console {

bool DirectoryDidNotAnswer(HRESULT hr) {
  // Only Win32 errors wrapped in an HRESULT count: 0x800705B4 has facility 7 and code 1460
  // (ERROR_TIMEOUT), so it passes, while E_FAIL has facility 0 and stops here.
  if (!FAILED(hr) || HRESULT_FACILITY(hr) != FACILITY_WIN32) return false;
  switch (HRESULT_CODE(hr)) {
    case ERROR_TIMEOUT:
    case directory::ERROR_CONNECTION_REFUSED:
    case directory::ERROR_DS_SERVER_DOWN:
    case directory::ERROR_DS_UNAVAILABLE:
      return true;
    default:
      return false;
  }
}

std::string ReadFailure(const std::string& what, HRESULT hr) {
  return "cannot read " + what + (DirectoryDidNotAnswer(hr) ? ": the directory did not answer" : "") +
         base::Format(" (0x%08x)", static_cast<uint32_t>(hr));
}

}  // namespace qvnx::console
