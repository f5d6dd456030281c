#pragma once
// The data object of a console-owned node: what the snap-ins that extend it read.
//   "CCF_NODETYPE" (16 bytes), "CCF_SZNODETYPE" and "CCF_DISPLAY_NAME" (UTF-16 with terminator),
//   "CCF_SNAPIN_CLASSID" (the host snap-in, 16 bytes),
//   "CF_EXCHANGE_ADMIN_DN" (the node's distinguished name) and "CF_EXCHANGE_ADMIN_DC_NAME" (the server
//   part of a directory path, "" for the configured server, so "LDAP://" + it + the DN is a path),
//   "DsObjectNames" (directory nodes: "LDAP://" + DN and the class; ds_object_names.h).
// GetDataHere writes into the caller's block (growing it), GetData into a new block; any other format
// gives DV_E_FORMATETC.

#include "QVNXConsole/core/host_nodes.h"
#include "platform/com/com_object.h"
#include "platform/console/mmc.h"

namespace qvnx::console {

// Made with no reference: the first QueryInterface or AddRef takes it.
class HostDataObject : public com::Object<E_POINTER, com::Implements<IDataObject, IID_IDataObject>> {
 public:
  explicit HostDataObject(const HostNode& node) : Object(0), node_(node) {}

  [[nodiscard]] HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  [[nodiscard]] HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  [[nodiscard]] HRESULT QueryGetData(FORMATETC* format) override;
  [[nodiscard]] HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT EnumFormatEtc(DWORD, void**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT DAdvise(FORMATETC*, DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT EnumDAdvise(void**) override { return E_NOTIMPL; }

 private:
  ~HostDataObject() override = default;
  [[nodiscard]] HRESULT Write(CLIPFORMAT format, HGLOBAL block) const;

  HostNode node_;
};

}  // namespace qvnx::console
