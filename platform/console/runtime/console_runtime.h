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

#include "platform/console/runtime/message_box.h"
#include "platform/console/unknown.h"

extern "C" {

// The id of a format name (the same id for the same name, compared exactly); 0 for an empty name.
uint32_t RegisterClipboardFormatA(const char* name);
// The name of a registered id; false when unknown.
[[nodiscard]] bool GetClipboardFormatNameA(uint32_t id, std::string* name);

// Shows a box: caption, text, style (MB_ buttons | MB_ icon); returns the button pressed (IDOK ...).
int QvnxMessageBox(const char* caption, const char* text, uint32_t style);

// A page reports a property change: the console delivers `param` to the node's owner as
// MMCN_PROPERTY_CHANGE once the sheet's pages have applied. E_INVALIDARG for an unknown handle.
[[nodiscard]] HRESULT MMCPropertyChangeNotify(LONG_PTR handle, LPARAM param);
[[nodiscard]] HRESULT MMCFreeNotifyHandle(LONG_PTR handle);

// Shows a help topic ("QuorvaneEX.chm::Topic.htm") through the console's help handler. S_OK.
[[nodiscard]] HRESULT MMCPropertyHelp(const OLECHAR* topic);

// The state of a key as the console saw it with the user's last action (a menu command, opening a
// sheet): the high bit set (a negative value) while the key was held down. Keys: VK_SHIFT, VK_LSHIFT,
// VK_RSHIFT, VK_CONTROL. Without a key state source every key is up.
int16_t GetKeyState(int virtual_key);

// Makes an object of the console's own classes in process: the node manager (CLSID_NodeManager, which
// answers IPropertySheetProvider) while a console runs. REGDB_E_CLASSNOTREG for any other class or
// when no console runs; CLASS_E_NOAGGREGATION with an outer object.
[[nodiscard]] HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** out);
}

inline constexpr int VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1;

namespace qvnx::console {

class DialogBase;  // platform/console/dialog.h

// Who shows the boxes: the program installs its Qt prompter, tests a scripted one. Without one, a box
// is written to standard error and answered with its first button.
class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual int Show(const std::string& caption, const std::string& text, uint32_t style) = 0;
};
// The previous prompter is returned; the caller keeps ownership of both.
Prompter* SetPrompter(Prompter* prompter);

// The console's node manager class, and who makes its objects (null: nobody).
inline constexpr CLSID CLSID_NodeManager = {0x0ABDFD5A, 0x1E2A, 0x49FD, {0x94, 0x22, 0x22, 0x47, 0x6B, 0xB5, 0xE3, 0xA0}};
using ObjectMaker = std::function<HRESULT(const IID& iid, void** out)>;
void SetNodeManagerMaker(ObjectMaker maker);

// Who shows help topics (the text is Windows-1252); without one the topic goes to the prompter.
void SetHelpHandler(std::function<void(const std::string&)> handler);

// Who answers GetKeyState: true while the key is down (the program reads its keyboard modifiers, tests
// set them). Null: every key is up.
void SetKeyStateSource(std::function<bool(int virtual_key)> source);

// Shows a snap-in's modal dialog and returns how it ended (IDOK, IDCANCEL). The program shows it with
// widgets, tests drive it with a scripted runner; without a runner the dialog is cancelled at once.
[[nodiscard]] int DoModalDialog(DialogBase& dialog);
void SetDialogRunner(std::function<int(DialogBase&)> runner);

// Notification handles: the console makes one per opened sheet; `deliver` runs for every
// MMCPropertyChangeNotify on it (synchronously, on the calling thread).
LONG_PTR NewNotifyHandle(std::function<void(LPARAM)> deliver);

}  // namespace qvnx::console
