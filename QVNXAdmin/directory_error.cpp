/*
 * Shows a composed directory failure through the console last given to SetReportConsole, or
 * through QvnxMessageBox while that is null. The pointer is one static for the whole process, held
 * without a reference or a lock.
 */
#include "QVNXAdmin/directory_error.h"

#include "QVNXAdmin/snapin_ids.h"
#include "common/errors/error_text.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace qvnxadmin {

namespace {

IConsole*& Console() {
  static IConsole* console = nullptr;
  return console;
}

}  // namespace

// The caller has to pass null before the console goes away, since a later report would use the
// pointer.
void SetReportConsole(IConsole* console) { Console() = console; }
IConsole* ReportConsole() { return Console(); }

int ShowDirectoryError(uint32_t code, const std::string& operation, const char* advice) {
  const std::string message = ComposeDirectoryError(code, operation, advice);
  const UINT style = MB_ICONEXCLAMATION | MB_OK;
  if (Console() == nullptr) return QvnxMessageBox(kAdminCaption, message.c_str(), style);
  const std::u16string text = qvnx::console::AnsiToWide(message);
  const std::u16string title = qvnx::console::AnsiToWide(kAdminCaption);
  int result = 0;
  // A box the console cannot show answers 0 (no button), which the callers read as no answer.
  (void)Console()->MessageBox(text.c_str(), title.c_str(), style, &result);
  return result;
}

}  // namespace qvnxadmin
