/*
 * Answers the console for one connector: its texts, task menu, property sheet and taskpad all come
 * from the node's settings_, which the constructor fills through LoadConfig. CreatePropertyPages
 * passes that same object to the pages, so what they change is what the node shows next and what
 * its save writes. The menu commands take the server name and address type from it at the moment
 * they run. Column and admin texts are returned in static buffers, while the view address and
 * taskpad texts are newly made wide strings.
 */
#include "QVNXAdmin/gateway_node.h"

#include <unistd.h>

#include <climits>
#include <memory>

#include "QVNXAdmin/devices/device_windows_qt.h"
#include "QVNXAdmin/module.h"
#include "QVNXAdmin/pages/page_list.h"
#include "QVNXAdmin/snapin_ids.h"
#include "QVNXAdmin/statistics/statistics_dialog_qt.h"
#include "platform/base/strings.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace qvnxadmin {

namespace {

using qvnx::console::NewWideString;

// The texts of operations 2 and 3, shared by all nodes and valid until the next call: at most 127 and
// 511 characters.
const char* Keep(std::string& buffer, const std::string& text, size_t capacity) {
  // The capacity includes the terminating null, so 128 keeps 127 characters; longer text is cut
  // without notice.
  buffer.assign(text, 0, capacity - 1);
  return buffer.c_str();
}

std::string ConsoleProgramPath() {
  char path[PATH_MAX];
  // readlink adds no terminator and returns the length, or -1 on failure, so the string is built
  // from `n` and a failure gives an empty path.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// An entry with a null name is a separator; OnAddMenuItems tests the name and not the command.
struct MenuItem {
  const char* name;
  const char* status;
  LONG command;
};

constexpr MenuItem kMenu[] = {
    {"View Statistics...", "View statistical information on all Quorvane/ex Connectors", IDM_VIEW_STATISTICS},
    {nullptr, nullptr, 0},
    {"Export Devices...", "Export all text messaging devices to a file", IDM_EXPORT_DEVICES},
    {"Import Devices...", "Import text messaging devices from a file", IDM_IMPORT_DEVICES},
    {nullptr, nullptr, 0},
    {"Rescan Reminders Configuration...",
     "Rescan AD for changes to the reminders configuration on all text messaging devices", IDM_RESCAN_REMINDERS},
};

}  // namespace

CGWNode::CGWNode(std::string ads_path) : ads_path_(std::move(ads_path)) { LoadConfig(); }

CGWNode::~CGWNode() { ClearRows(); }

// Column 2 has no text here and falls to the default. The buffer is separate from the one in
// GetAdminText, so one result of each can be in use together.
const char* CGWNode::GetDisplayName(int column) {
  static std::string buffer;
  switch (column) {
    case 0: return Keep(buffer, settings_.DisplayName, 128);
    case 1: return Keep(buffer, "Text Messaging Connector", 128);
    case 3: return Keep(buffer, settings_.ModifyTime, 128);
    default: return Keep(buffer, "", 128);
  }
}

const char* CGWNode::GetAdminText(int kind) {
  static std::string buffer;
  switch (kind) {
    case 0: return Keep(buffer, settings_.ComputerName, 512);
    case 1: return Keep(buffer, settings_.LegacyExchangeDN, 512);
    case 2: return Keep(buffer, "MAPI", 512);
    default: return Keep(buffer, "", 512);
  }
}

GUID CGWNode::GetNodeType() { return NODETYPE_GatewayNode; }

HRESULT CGWNode::GetResultViewType(LPOLESTR* view, LONG* options) {
  // The node's cookie follows the "#" in hexadecimal, so each node's view address names its node.
  // Only the low 32 bits of the cookie go into it.
  const std::string address = "res://" + ConsoleProgramPath() + "/" + kTaskpadTemplateHorizontal + "#" +
                              qvnx::base::HexLower(static_cast<uint32_t>(GetCookie()));
  *view = NewWideString(std::string_view(address).substr(0, 259));
  *options = 0;
  return *view == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT CGWNode::OnAddMenuItems(IContextMenuCallback* menu, LONG* insertion_allowed) {
  // When the console does not allow entries at the task insertion point, adding nothing is a
  // success and not an error.
  if (menu == nullptr || insertion_allowed == nullptr || !(*insertion_allowed & CCM_INSERTIONALLOWED_TASK)) return S_OK;
  HRESULT hr = S_OK;
  for (const MenuItem& entry : kMenu) {
    // The item below holds bare pointers into these two strings, so they have to live until
    // AddItem has returned.
    std::u16string name = entry.name ? qvnx::console::AnsiToWide(entry.name) : std::u16string();
    std::u16string status = entry.status ? qvnx::console::AnsiToWide(entry.status) : std::u16string();
    CONTEXTMENUITEM item;
    item.strName = entry.name ? name.data() : nullptr;
    item.strStatusBarText = entry.status ? status.data() : nullptr;
    item.lCommandID = entry.command;
    item.lInsertionPointID = CCM_INSERTIONPOINTID_PRIMARY_TASK;
    item.fFlags = entry.name ? 0 : MF_SEPARATOR;
    hr = menu->AddItem(&item);
    // The first refusal ends the loop and becomes the result; entries added before it are not
    // taken back.
    if (FAILED(hr)) break;
  }
  return hr;
}

// The answer is S_OK for an unknown id too, and the commands return nothing, so the console does
// not learn how one ended.
HRESULT CGWNode::OnMenuCommand(IConsole*, LONG command_id) {
  switch (command_id) {
    case IDM_EXPORT_DEVICES: ExportDevices(); break;
    case IDM_IMPORT_DEVICES: ImportDevices(); break;
    case IDM_VIEW_STATISTICS: ViewStatistics(); break;
    case IDM_RESCAN_REMINDERS: RescanReminders(); break;
    default: break;
  }
  return S_OK;
}

// The address type and server name are read now, so a change applied in the property sheet counts
// without loading the node again.
void CGWNode::ExportDevices() {
  devices::ExportDevicesCommand(nullptr, nullptr, {settings_.Space.AddressType, settings_.Config.ServerName});
}
void CGWNode::ImportDevices() {
  devices::ImportDevicesCommand(nullptr, nullptr, {settings_.Space.AddressType, settings_.Config.ServerName});
}
void CGWNode::ViewStatistics() { statistics::ShowStatisticsDialog(nullptr, nullptr, settings_.Config.ServerName); }

// Both flags are ignored, so the Properties verb is enabled on selection and deselection alike.
HRESULT CGWNode::OnSelect(IConsole* console, BOOL, BOOL) {
  IConsoleVerb* verbs = nullptr;
  if (console != nullptr && SUCCEEDED(console->QueryConsoleVerb(&verbs)) && verbs != nullptr) {
    (void)verbs->SetVerbState(MMC_VERB_PROPERTIES, ENABLED, 1);  // only enables the menu entry
    // QueryConsoleVerb gave out a reference, which has to be released here.
    verbs->Release();
  }
  return S_OK;
}

HRESULT CGWNode::CreatePropertyPages(IPropertySheetCallback* sheet, LONG_PTR handle, IDataObject*) {
  if (sheet == nullptr) return E_POINTER;
  // Each sheet gets its own link. From here on OnPropertyChange reports to the newest sheet only,
  // and an older sheet's pages keep the link they were made with.
  sheet_link_ = std::make_shared<SheetLink>();
  const PageContext context{sheet_link_, handle, GetCookie()};
  const auto factories = ConnectorPageFactories();
  HRESULT hr = S_OK;
  for (size_t i = 0; i < factories.size(); ++i) {
    std::unique_ptr<ConnectorPage> page = factories[i](context, settings_);
    if (!page) return E_UNEXPECTED;
    // The page is given up before the sheet's answer is known, so nothing in this method deletes
    // it afterwards.
    hr = sheet->AddPage(page.release());
    // The sheet's answers for the Logging, Notification and Reminders pages do not count.
    if (FAILED(hr) && i < 3) return hr;
  }
  return hr;
}

MMC_TASK* CGWNode::GetTasks(LPOLESTR, LONG* count) {
  const std::string library = ModulePath();
  // An array from new[], even for a single task, is the form that CEnumTASK takes over.
  auto* tasks = new MMC_TASK[1];
  MMC_TASK& task = tasks[0];
  task.sDisplayObject.eDisplayType = MMC_TASK_DISPLAY_TYPE_BITMAP;
  // The button images come from this library, whereas the taskpad template in GetResultViewType
  // comes from the console program, hence the two different paths.
  task.sDisplayObject.szMouseOverBitmap = NewWideString(std::string_view("res://" + library + "/buttonover.bmp").substr(0, 259));
  task.sDisplayObject.szMouseOffBitmap = NewWideString(std::string_view("res://" + library + "/buttonoff.bmp").substr(0, 259));
  task.szText = NewWideString(std::string_view("Refresh Queue"));
  task.szHelpString = NewWideString(std::string_view("Click here to refresh the queue"));
  // An action by id makes the console send the command id back as a notification instead of
  // opening a link or running a script.
  task.eActionType = MMC_ACTION_ID;
  task.nCommandID = 0;
  *count = 1;
  return tasks;
}

HRESULT CGWNode::GetTaskpadTitle(LPOLESTR* title) {
  *title = NewWideString(std::string_view("Connection Queue"));
  return S_OK;
}

HRESULT CGWNode::GetTaskpadDescription(LPOLESTR* text) {
  *text = NewWideString(std::string_view("Queue of active and pending connections to service providers."));
  return S_OK;
}

}  // namespace qvnxadmin
