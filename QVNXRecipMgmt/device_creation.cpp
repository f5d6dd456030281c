// CComponentData's creation of a device contact: the new-device dialog, the contact in the directory
// and the property sheet opened on it.

#include <memory>

#include "QVNXRecipMgmt/component_data.h"
#include "QVNXRecipMgmt/device_contact.h"
#include "QVNXRecipMgmt/new_pager_dialog.h"
#include "QVNXRecipMgmt/recipmgmt_ids.h"
#include "common/devimport/device_contact_writer.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"
#include "platform/directory/directory.h"
#include "platform/directory/dn.h"

namespace qvnxrecipmgmt {

namespace {

using qvnx::directory::DirectoryObject;

const char* const kCreateFailed = "An error was encountered when attempting to create the pager object ";

// The path of a new object's DN, on the server the container was bound on.
std::string PathOnServerOf(const std::string& container_path, const std::string& dn) {
  qvnx::directory::AdsPath container;
  const std::string server = SUCCEEDED(qvnx::directory::ParseAdsPath(container_path, container)) ? container.server : "";
  return qvnx::directory::FormatAdsPath(server, dn);
}

}  // namespace

void CComponentData::ShowError(uint32_t code, const std::string& message) const {
  const std::string text = message + " " + CreationErrorText(code);
  const uint32_t style = MB_ICONEXCLAMATION | MB_OK;
  IConsole* console = LibraryConsole();
  if (console == nullptr) {
    QvnxMessageBox(kErrorCaption, text.c_str(), style);
    return;
  }
  int result = 0;
  // The error box is the last step: when even it cannot be shown there is no one left to tell.
  (void)console->MessageBox(qvnx::console::AnsiToWide(text).c_str(), qvnx::console::AnsiToWide(kErrorCaption).c_str(),
                            style, &result);
}

void CComponentData::CreateDeviceContact(IDataObject* data) {
  Trace("Opening container " + container_path_);
  std::unique_ptr<DirectoryObject> container;
  HRESULT hr = qvnx::directory::OpenObject(container_path_, container);
  if (FAILED(hr)) {
    ShowError(static_cast<uint32_t>(hr), std::string(kCreateFailed) +
                                             ".  A failure occurred when obtaining an interface for the directory object " +
                                             container_path_ + ".");
    return;
  }
  std::string create_in;
  std::vector<qvnx::directory::Attribute> canonical;
  if (SUCCEEDED(container->GetObjectAttributes({"canonicalName"}, canonical)) && !canonical.empty() &&
      !canonical[0].values.empty()) {
    create_in = canonical[0].values[0].text;
  }
  CDlgNewPager dialog(create_in);
  if (DoModalDialog(dialog) != IDOK) return;

  const std::string legacy_dn = BuildLegacyExchangeDn(dialog.m_groupDn, dialog.m_adminGroup, dialog.m_alias);
  // The whole name is escaped as a DN value, so no character of it can change the name's structure.
  const std::string rdn = devimport::DeviceRelativeName(dialog.m_displayName);
  const auto attributes =
      DeviceContactAttributes(dialog.m_displayName, dialog.m_alias, dialog.m_addressType, legacy_dn);
  const std::string failed = kCreateFailed + dialog.m_displayName;
  Trace("Creating object " + dialog.m_displayName);
  std::unique_ptr<DirectoryObject> created;
  hr = container->CreateDSObject(rdn, attributes, &created);
  if (FAILED(hr)) {
    ShowError(static_cast<uint32_t>(hr), failed + ".  Object creation failed.");
    return;
  }
  if (!created) {
    ShowError(static_cast<uint32_t>(E_NOINTERFACE),
              failed + ".  A failure occurred when obtaining an interface for the newly created object.");
    return;
  }
  qvnx::directory::ObjectInfo info;
  hr = created->GetObjectInformation(info);
  if (hr != S_OK) {
    ShowError(static_cast<uint32_t>(hr),
              failed + ".  A failure occurred when obtaining information for the newly created object.");
    return;
  }
  Pending() = PendingContact{PathOnServerOf(container_path_, info.object_dn), dialog.m_displayName};
  ShowDevicePropertySheet(data);
  // The console's refresh, so the new contact shows in the container's list.
  // A refresh that fails leaves the list until the next one; the contact is created either way.
  if (console_ != nullptr) (void)console_->UpdateAllViews(nullptr, 0, 0);
}

void CComponentData::ShowDevicePropertySheet(IDataObject* data) {
  IPropertySheetProvider* provider = nullptr;
  if (FAILED(CoCreateInstance(qvnx::console::CLSID_NodeManager, nullptr, 1, IID_IPropertySheetProvider,
                              reinterpret_cast<void**>(&provider))) ||
      provider == nullptr) {
    return;
  }
  const std::u16string title = qvnx::console::AnsiToWide(Pending().display_name);
  if (SUCCEEDED(provider->CreatePropertySheet(title.c_str(), 1, 0, data, 0)) &&
      SUCCEEDED(provider->AddPrimaryPages(static_cast<IComponentData*>(this), 1, 0, 0)) &&
      SUCCEEDED(provider->AddExtensionPages())) {
    (void)provider->Show(0, 0);  // fails only without pages, and the primary pages were just added
  }
  provider->Release();
}

}  // namespace qvnxrecipmgmt
