#pragma once
// A test data object of the directory tree: "DsObjectNames" with one object (or none at all, when it
// does not answer); every other call gives DV_E_FORMATETC or E_NOTIMPL. Not reference counted.

#include <string>
#include <utility>

#include "platform/console/ds_object_names.h"
#include "platform/console/runtime/console_runtime.h"

namespace snapin::testing {

class DsDataObject : public IDataObject {
 public:
  DsDataObject(std::string path, std::string cls, bool answers = true)
      : path_(std::move(path)), cls_(std::move(cls)), answers_(answers) {}
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!answers_ || format->cfFormat != RegisterClipboardFormatA("DsObjectNames")) return DV_E_FORMATETC;
    medium->hGlobal = GlobalAlloc(0);
    medium->hGlobal->bytes = qvnx::console::EncodeDsObjectNames(GUID_NULL, {{path_, cls_}});
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, void**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(void**) override { return E_NOTIMPL; }

 private:
  std::string path_, cls_;
  bool answers_;
};

}  // namespace snapin::testing
