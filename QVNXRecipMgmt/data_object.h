#pragma once
// The snap-in's data object (CDataObject). The library makes no nodes, so it answers only the snap-in
// class ("CCF_SNAPIN_CLASSID") and the internal format (its id in the table of live data objects and
// this library's tag), by which the library knows its own data objects; every other format gives
// DV_E_FORMATETC.

#include <atomic>
#include <cstdint>

#include "common/snapin/module.h"
#include "platform/console/mmc.h"

namespace qvnxrecipmgmt {

class CDataObject : public IDataObject, private snapin::ObjectCounted {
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

 private:
  ~CDataObject() override;
  std::atomic<ULONG> refs_{0};
  MMC_COOKIE cookie_;
  DATA_OBJECT_TYPES type_;
  uint32_t id_;
};

// This library's data object behind `data`, or null.
CDataObject* ExtractOwnDataObject(IDataObject* data);

}  // namespace qvnxrecipmgmt
