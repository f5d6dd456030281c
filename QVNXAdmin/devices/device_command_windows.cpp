/*
 * Connects the device commands to the console's message boxes and to Qt's file dialogs. Boxes go
 * through one shared prompter, which hands them to the console runtime; directory failures are
 * first composed into the report text. The filter conversion is pure text work and keeps no state.
 */
#include "QVNXAdmin/devices/device_command_windows.h"

#include <vector>

#include "QVNXAdmin/snapin_ids.h"
#include "common/errors/error_text.h"
#include "platform/base/strings.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnxadmin::devices {

namespace {

class RuntimePrompter : public qvnx::console::Prompter {
 public:
  int Show(const std::string& caption, const std::string& text, uint32_t style) override {
    return QvnxMessageBox(caption.c_str(), text.c_str(), style);
  }
};

std::string Trimmed(const std::string& text) {
  // Strips spaces only, not tabs. For " *.csv " begin is 1 and the last non-space is at 5, so 5
  // characters are kept: "*.csv".
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

}  // namespace

void ShowDeviceDirectoryError(qvnx::console::Prompter& prompter, uint32_t code, const std::string& text,
                              const char* advice) {
  prompter.Show(kAdminCaption, ComposeDirectoryError(code, text, advice), MB_ICONEXCLAMATION | MB_OK);
}

qvnx::console::Prompter& ConsolePrompter() {
  static RuntimePrompter prompter;
  return prompter;
}

std::string QtFileFilter(const std::string& filter) {
  const std::vector<std::string> parts = qvnx::base::Split(filter, '|');
  std::string out;
  // Takes the parts two at a time; the bound i + 1 ignores a last part that has no partner.
  // "Text|*.txt" gives "Text (*.txt)".
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string description = Trimmed(parts[i]);
    const std::string patterns = Trimmed(parts[i + 1]);
    // A pair without a description is dropped, so the bars that end a filter add no empty entry.
    if (description.empty()) continue;
    if (description.back() != ')') description += " (" + patterns + ")";
    if (!out.empty()) out += ";;";
    out += description;
  }
  return out;
}

}  // namespace qvnxadmin::devices
