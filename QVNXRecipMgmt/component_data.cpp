/*
 * Offers the New menu command on containers and supplies the device page for the contact that the
 * command creates. AddMenuItems stores the container's path, Command then reads the Shift state
 * and starts the creation, and the sheet opened at its end calls back into CreatePropertyPages.
 * The order matters, because the creation relies on container_path_ and the page on trace_, both
 * left by the earlier calls.
 */
#include "QVNXRecipMgmt/component_data.h"

#include "QVNXRecipMgmt/component.h"
#include "QVNXRecipMgmt/data_object.h"
#include "QVNXRecipMgmt/device_contact.h"
#include "QVNXRecipMgmt/recipmgmt_ids.h"
#include "common/devicepage/device_page.h"
#include "common/devicepage/trace.h"
#include "common/snapin/clipboard.h"
#include "common/snapin/com_object.h"
#include "common/snapin/help_path.h"
#include "platform/console/wide_text.h"

namespace qvnxrecipmgmt {

namespace {

// Holds no reference of its own; it borrows the one in console_ of the object that set it.
IConsole*& Console() {
  static IConsole* console = nullptr;
  return console;
}

}  // namespace

IConsole* LibraryConsole() { return Console(); }

CComponentData::~CComponentData() {
  // Cleared only while it still names this object's console, so a different one set by a later
  // Initialize stays.
  if (Console() == console_) Console() = nullptr;
  SafeRelease(name_space_);
  SafeRelease(console_);
}

HRESULT CComponentData::Initialize(IUnknown* console) {
  if (console == nullptr) return E_POINTER;
  SafeRelease(name_space_);
  SafeRelease(console_);
  // Without both interfaces the snap-in can neither add nodes nor show messages: refuse the console.
  HRESULT hr = console->QueryInterface(IID_IConsoleNameSpace, reinterpret_cast<void**>(&name_space_));
  if (SUCCEEDED(hr)) hr = console->QueryInterface(IID_IConsole, reinterpret_cast<void**>(&console_));
  if (FAILED(hr)) {
    // If only the second query failed, the first interface is already held and has to be given
    // back.
    SafeRelease(name_space_);
    return hr;
  }
  Console() = console_;
  return S_OK;
}

HRESULT CComponentData::CreateComponent(IComponent** out) {
  return snapin::CreateObject<CComponent>(IID_IComponent, reinterpret_cast<void**>(out), this);
}

HRESULT CComponentData::Destroy() {
  if (Console() == console_) Console() = nullptr;
  SafeRelease(name_space_);
  SafeRelease(console_);
  return S_OK;
}

HRESULT CComponentData::QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, IDataObject** out) {
  return snapin::CreateObject<CDataObject>(IID_IDataObject, reinterpret_cast<void**>(out), cookie, type);
}

HRESULT CComponentData::CompareObjects(IDataObject* a, IDataObject* b) {
  return snapin::CompareCookies(ExtractOwnDataObject(a), ExtractOwnDataObject(b));
}

HRESULT CComponentData::CreatePropertyPages(IPropertySheetCallback* callback, LONG_PTR, IDataObject*) {
  PendingContact& pending = Pending();
  // The data object is ignored; the pending path alone decides whether a page is added.
  if (pending.path.empty()) return S_FALSE;
  auto* page = new (std::nothrow)
      devicepage::CProp(pending.path, trace_, devicepage::PageOwner{kEventSource, kPageErrorCaption, console_});
  if (page == nullptr || callback == nullptr) {
    delete page;
    return E_UNEXPECTED;
  }
  HRESULT hr = callback->AddPage(page);
  // Cleared whatever AddPage returned, so that a later sheet is not given this contact's page.
  pending.path.clear();
  return hr;
}

HRESULT CComponentData::GetHelpTopic(LPOLESTR* path) {
  if (path == nullptr) return E_POINTER;
  *path = qvnx::console::NewWideString(std::string_view(snapin::HelpFilePath(CLSID_Snapin, kLibraryFileUpper)));
  return *path == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT CComponentData::AddMenuItems(IDataObject* data, IContextMenuCallback* callback, LONG* insertion_allowed) {
  qvnx::console::DsObject object;
  if (!snapin::ReadFirstDsObject(data, object)) return S_OK;
  // CreateDeviceContact opens this stored path and does not read the container from the data
  // object passed to Command.
  container_path_ = object.path;
  if (object.class_name != "container" && object.class_name != "organizationalUnit") return S_OK;
  // A menu without room under New is no error, so the item is left out and the answer is still
  // S_OK.
  if (insertion_allowed == nullptr || !(*insertion_allowed & CCM_INSERTIONALLOWED_NEW) || callback == nullptr) {
    return S_OK;
  }
  // The item only points into these two strings, so they must live until AddItem returns.
  std::u16string name = qvnx::console::AnsiToWide("Text Messaging Device");
  std::u16string status =
      qvnx::console::AnsiToWide("Create a new text messaging recipient for the Quorvane/ex Connector");
  CONTEXTMENUITEM item;
  item.strName = name.data();
  item.strStatusBarText = status.data();
  item.lCommandID = kNewDeviceCommand;
  item.lInsertionPointID = CCM_INSERTIONPOINTID_PRIMARY_NEW;
  return callback->AddItem(&item);
}

HRESULT CComponentData::Command(LONG command_id, IDataObject* data) {
  if (command_id != kNewDeviceCommand) return S_OK;
  trace_ = devicepage::ShiftTraceFlag();
  // Reports its failures in message boxes and returns nothing, so the console gets S_OK even when
  // no contact was made.
  CreateDeviceContact(data);
  return S_OK;
}

void CComponentData::Trace(const std::string& line) const { devicepage::Trace(kEventSource, trace_, line); }

}  // namespace qvnxrecipmgmt
