#pragma once
// The snap-in's data object (CDataObject): the cookie of its node and the kind of item the console
// asked about. Only GetDataHere answers (the formats of clipboard_formats.h); the other IDataObject
// methods return E_NOTIMPL.
//
// The internal format carries the data object's id in the table of live data objects and this
// library's tag (4 bytes each), so the library recognises its own data objects (ExtractOwnDataObject)
// without trusting an address.

#include <atomic>
#include <cstdint>
#include <vector>

#include "QVNXAdmin/module.h"
#include "common/snapin/clipboard.h"
#include "platform/console/mmc.h"

namespace qvnxadmin {

class CDelegationBase;

class CDataObject : public IDataObject, private ObjectCounted {
 public:
  CDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type);

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, void**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(void**) override { return E_NOTIMPL; }

  MMC_COOKIE cookie() const { return cookie_; }
  DATA_OBJECT_TYPES type() const { return type_; }

 private:
  ~CDataObject() override;
  std::atomic<ULONG> refs_{0};
  MMC_COOKIE cookie_;
  DATA_OBJECT_TYPES type_;
  uint32_t id_;
};

// This library's data object behind `data` (null for null, the console's special values and other
// snap-ins' data objects).
CDataObject* ExtractOwnDataObject(IDataObject* data);
// The node behind a data object (null also for a result item's data object or a node that is gone).
CDelegationBase* ExtractNode(IDataObject* data);

// Reads a format of another snap-in's data object (common/snapin/clipboard.h).
using snapin::ExtractClipboardData;

}  // namespace qvnxadmin
