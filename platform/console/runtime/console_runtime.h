#pragma once
// Process-wide services of the console that the host program and every snap-in library reach through
// the one shared library libqvnx_console_runtime.so (the snap-ins keep their own copies of everything
// else, so whatever must be one per process lives here):
//   - clipboard formats registered by name (one name -> id table, ids from 0xC000 on, as Windows
//     gives them, stable for the life of the process);
//   - the prompter that shows every message box (the console's and the snap-ins' plain boxes);
//   - property-change notification handles (MMCPropertyChangeNotify) and their delivery to the console.
// All functions are called on the console's thread; the tables are guarded anyway.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/console/unknown.h"

extern "C" {

// The id of a format name (the same id for the same name, compared exactly); 0 for an empty name.
uint32_t RegisterClipboardFormatA(const char* name);
// The name of a registered id; false when unknown.
bool GetClipboardFormatNameA(uint32_t id, std::string* name);

// Shows a box: caption, text, style (MB_ buttons | MB_ icon); returns the button pressed (IDOK ...).
int QvnxMessageBox(const char* caption, const char* text, uint32_t style);

// A page reports a property change: the console delivers `param` to the node's owner as
// MMCN_PROPERTY_CHANGE once the sheet's pages have applied. E_INVALIDARG for an unknown handle.
HRESULT MMCPropertyChangeNotify(LONG_PTR handle, LPARAM param);
HRESULT MMCFreeNotifyHandle(LONG_PTR handle);
}

namespace qvnx::console {

// Who shows the boxes: the program installs its Qt prompter, tests a scripted one. Without one, a box
// is written to standard error and answered with its first button.
class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual int Show(const std::string& caption, const std::string& text, uint32_t style) = 0;
};
// The previous prompter is returned; the caller keeps ownership of both.
Prompter* SetPrompter(Prompter* prompter);

// Notification handles: the console makes one per opened sheet; `deliver` runs for every
// MMCPropertyChangeNotify on it (synchronously, on the calling thread).
LONG_PTR NewNotifyHandle(std::function<void(LPARAM)> deliver);

}  // namespace qvnx::console
