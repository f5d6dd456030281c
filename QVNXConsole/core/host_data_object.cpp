/*
 * Renders one console-owned node in the clipboard formats that extension snap-ins ask for.
 * GetDataHere, GetData and QueryGetData all go through Write, so they agree on which formats a
 * node has. The node is a copy taken at construction, so the object answers from that snapshot.
 */
#include "QVNXConsole/core/host_data_object.h"

#include "platform/console/ds_object_names.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace qvnx::console {

namespace {

// Registered formats get their numbers at run time, so the name is compared instead of a constant.
bool Is(CLIPFORMAT format, const char* name) {
  std::string registered;
  return GetClipboardFormatNameA(format, &registered) && registered == name;
}

}  // namespace

HRESULT HostDataObject::Write(CLIPFORMAT format, HGLOBAL block) const {
  HGlobalWriter w(block);
  const bool directory_node = HostSnapin(node_.kind) == CLSID_DirectoryAdministration;
  if (Is(format, "CCF_NODETYPE")) {
    const std::string b = com::GuidBytes(HostNodeType(node_.kind));
    return w.Write(b.data(), b.size());
  }
  if (Is(format, "CCF_SZNODETYPE")) return w.WriteWide(AnsiToWide(com::GuidToString(HostNodeType(node_.kind))));
  if (Is(format, "CCF_DISPLAY_NAME")) return w.WriteWide(AnsiToWide(node_.name));
  if (Is(format, "CCF_SNAPIN_CLASSID")) {
    const std::string b = com::GuidBytes(HostSnapin(node_.kind));
    return w.Write(b.data(), b.size());
  }
  // The Exchange formats and DsObjectNames exclude each other: a node offers one or the other
  // depending on its host snap-in, and the rest falls through to DV_E_FORMATETC.
  if (!directory_node && Is(format, "CF_EXCHANGE_ADMIN_DN")) return w.WriteWide(AnsiToWide(node_.dn));
  if (!directory_node && Is(format, "CF_EXCHANGE_ADMIN_DC_NAME")) return w.WriteWide(u"");
  // The directory root has an empty DN and so offers no object name.
  if (directory_node && !node_.dn.empty() && Is(format, "DsObjectNames")) {
    const std::vector<uint8_t> b =
        EncodeDsObjectNames(CLSID_DirectoryAdministration, {{"LDAP://" + node_.dn, node_.class_name}});
    return w.Write(b.data(), b.size());
  }
  return DV_E_FORMATETC;
}

HRESULT HostDataObject::GetDataHere(FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr || medium->hGlobal == nullptr) return E_INVALIDARG;
  if (format->tymed != TYMED_HGLOBAL) return DV_E_TYMED;
  return Write(format->cfFormat, medium->hGlobal);
}

HRESULT HostDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  HGLOBAL block = GlobalAlloc(0);
  if (block == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = Write(format->cfFormat, block);
  // The caller never sees the block on failure, so it is freed here and the medium is left
  // untouched.
  if (FAILED(hr)) {
    GlobalFree(block);
    return hr;
  }
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  // A null pUnkForRelease hands the block to the receiver, who frees it.
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

// Answers by a trial rendering, so no separate list of formats has to be kept in step with Write.
HRESULT HostDataObject::QueryGetData(FORMATETC* format) {
  if (format == nullptr) return E_INVALIDARG;
  HGLOBAL block = GlobalAlloc(0);
  HRESULT hr = Write(format->cfFormat, block);
  GlobalFree(block);
  return SUCCEEDED(hr) ? S_OK : hr;
}

}  // namespace qvnx::console
