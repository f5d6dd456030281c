/*
 * Decides whether the selected directory object is a device contact and, if it is, hands the
 * console one device page for its sheet. CreatePropertyPages tests the path and class from the
 * data object first, and only for a contact does IsDeviceContact bind to the directory. The class
 * keeps no state of its own between calls.
 */
#include "QVNXRecipData/prop_sheet_extension.h"

#include <memory>
#include <new>
#include <vector>

#include "QVNXRecipData/recipdata_ids.h"
#include "common/devicepage/device_page.h"
#include "common/devimport/device_contact_mark.h"
#include "common/devicepage/trace.h"
#include "common/snapin/clipboard.h"
#include "common/snapin/help_path.h"
#include "platform/console/wide_text.h"
#include "platform/directory/directory.h"

namespace qvnxrecipdata {

HRESULT CPropSheetExtension::CreatePropertyPages(IPropertySheetCallback* callback, LONG_PTR, IDataObject* data) {
  // Sampled before the directory is read, so releasing the key during a slow bind does not change
  // the flag.
  const int trace = devicepage::ShiftTraceFlag();
  qvnx::console::DsObject object;
  if (!snapin::ReadFirstDsObject(data, object)) return S_FALSE;
  if (object.class_name != "contact") return S_FALSE;
  if (!IsDeviceContact(object.path)) return S_FALSE;
  auto* page = new (std::nothrow)
      devicepage::CProp(object.path, trace, devicepage::PageOwner{kEventSource, kErrorCaption, nullptr});
  if (page == nullptr) return E_UNEXPECTED;
  // Nobody has taken the page over yet, so it is freed here.
  if (callback == nullptr) {
    delete page;
    return E_UNEXPECTED;
  }
  return callback->AddPage(page);
}

HRESULT CPropSheetExtension::GetHelpTopic(LPOLESTR* path) {
  if (path == nullptr) return E_POINTER;
  *path = qvnx::console::NewWideString(std::string_view(snapin::HelpFilePath(CLSID_Snapin, kLibraryFileUpper)));
  return *path == nullptr ? E_OUTOFMEMORY : S_OK;
}

bool CPropSheetExtension::IsDeviceContact(const std::string& path) {
  std::unique_ptr<qvnx::directory::DirectoryObject> object;
  if (FAILED(qvnx::directory::OpenObject(path, object)) || !object) return false;
  if (FAILED(object->GetInfo())) return false;
  std::vector<qvnx::directory::Value> values;
  // GetEx gives the whole value list, so QVNX alone can be told from QVNX with a second value.
  if (FAILED(object->GetEx("extensionName", values))) return false;
  return devimport::IsDeviceContactMark(values);
}

}  // namespace qvnxrecipdata
