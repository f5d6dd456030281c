/*
 * Writes what the console asks about an item into the memory block the caller supplies, and leads
 * back from a data object to its node. GetDataHere chooses by clipboard format, some formats
 * describing the snap-in and the others the node behind the cookie. The extract functions first
 * make sure that the object is this library's own, since a foreign cookie would mean nothing here.
 */
#include "QVNXAdmin/snapin_data_object.h"

#include "QVNXAdmin/clipboard_formats.h"
#include "QVNXAdmin/delegation_base.h"
#include "QVNXAdmin/snapin_ids.h"
#include "platform/console/wide_text.h"

namespace qvnxadmin {

HRESULT CDataObject::GetDataHere(FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_POINTER;
  const ClipboardFormats& f = Formats();
  const CLIPFORMAT cf = format->cfFormat;
  HGlobalWriter stream(medium->hGlobal);
  if (medium->hGlobal == nullptr) return E_INVALIDARG;
  CDelegationBase* node = CDelegationBase::FromCookie(cookie());
  // A null text is written as an empty string.
  auto text = [&](const char* ansi) { return stream.WriteWide(qvnx::console::AnsiToWide(ansi ? ansi : "")); };
  // The three formats up to the version need no node, so they are answered before the node is
  // tested and still work when it is gone.
  if (cf == f.internal) return WriteInternal(stream);
  if (cf == f.snapin_classid) {
    const std::string bytes = qvnx::com::GuidBytes(CLSID_Snapin);
    return stream.Write(bytes.data(), bytes.size());
  }
  if (cf == f.object_version) {
    const uint32_t version = 3000;
    return stream.Write(&version, sizeof version);
  }
  // A new node format needs an entry here and a branch of its own below. Without the branch it
  // would fall through to the last return and be answered as `ism_service`.
  const bool node_format = cf == f.display_name || cf == f.node_type || cf == f.sz_node_type ||
                           cf == f.ism_machine || cf == f.ism_instance || cf == f.ism_service;
  if (!node_format) return DV_E_FORMATETC;
  if (node == nullptr) return DV_E_FORMATETC;  // a node that is gone answers nothing
  if (cf == f.display_name) return text(node->GetDisplayName(0));
  if (cf == f.node_type) {
    const std::string bytes = qvnx::com::GuidBytes(node->GetNodeType());
    return stream.Write(bytes.data(), bytes.size());
  }
  if (cf == f.sz_node_type) return text(qvnx::com::GuidToString(node->GetNodeType()).c_str());
  if (cf == f.ism_machine) return text(node->GetAdminText(0));
  if (cf == f.ism_instance) return text(node->GetAdminText(1));
  return text(node->GetAdminText(2));
}

CDataObject* ExtractOwnDataObject(IDataObject* data) {
  return CDataObject::FromDataObject(data, Formats().internal);
}

CDelegationBase* ExtractNode(IDataObject* data) {
  CDataObject* own = ExtractOwnDataObject(data);
  // A result item's cookie is not taken for a node's.
  if (own == nullptr || own->type() == CCT_RESULT) return nullptr;
  return CDelegationBase::FromCookie(own->cookie());
}

}  // namespace qvnxadmin
