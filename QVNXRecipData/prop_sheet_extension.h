#pragma once
// The property-sheet extension of directory contacts (CPropSheetExtension): adds the device page to
// the sheet of every contact that is a device contact (extensionName holds the single value "QVNX"),
// and nothing to any other sheet. Shows no messages; the page reports its own failures.

#include <string>

#include "common/snapin/module.h"
#include "platform/com/com_object.h"
#include "platform/console/mmc.h"

namespace qvnxrecipdata {

// Made with no reference: the first QueryInterface takes it. As IUnknown it is the IExtendPropertySheet2;
// E_FAIL without an out pointer.
class CPropSheetExtension
    : public qvnx::com::Object<E_FAIL, qvnx::com::Implements<IExtendPropertySheet2, IID_IExtendPropertySheet2>,
                               qvnx::com::Implements<ISnapinHelp2, IID_ISnapinHelp2>>,
      private snapin::ObjectCounted {
 public:
  CPropSheetExtension() : Object(0) {}


  // IExtendPropertySheet2
  HRESULT CreatePropertyPages(IPropertySheetCallback* callback, LONG_PTR handle, IDataObject* data) override;
  HRESULT QueryPagesFor(IDataObject*) override { return S_OK; }
  HRESULT GetWatermarks(IDataObject*, HBITMAP*, HBITMAP*, BOOL*) override { return S_FALSE; }
  // ISnapinHelp2
  HRESULT GetHelpTopic(LPOLESTR* path) override;
  HRESULT GetLinkedTopics(LPOLESTR*) override { return S_FALSE; }

  // True when the object at `path` has the single extensionName value "QVNX" (exact); false on any
  // failure to bind or read it.
  static bool IsDeviceContact(const std::string& path);

 private:
  ~CPropSheetExtension() override = default;
};

}  // namespace qvnxrecipdata
