#include "QVNXAdmin/snapin_data_object.h"

#include <random>

#include "QVNXAdmin/clipboard_formats.h"
#include "QVNXAdmin/delegation_base.h"
#include "QVNXAdmin/snapin_ids.h"
#include "platform/console/live_table.h"
#include "platform/console/wide_text.h"

namespace qvnxadmin {

namespace {

qvnx::console::LiveTable<CDataObject>& DataObjects() {
  static qvnx::console::LiveTable<CDataObject> objects;
  return objects;
}

// Another library may register the same internal format name and number its own data objects the same
// way; the tag, drawn when this library is loaded, tells this library's ids from theirs.
uint32_t LibraryTag() {
  static const uint32_t tag = [] {
    std::random_device rd;
    uint32_t t = rd();
    return t == 0 ? 1u : t;
  }();
  return tag;
}

uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

}  // namespace

CDataObject::CDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type)
    : cookie_(cookie), type_(type), id_(DataObjects().Add(this)) {}

CDataObject::~CDataObject() { DataObjects().Remove(id_); }

HRESULT CDataObject::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (!(iid == IID_IUnknown) && !(iid == IID_IDataObject)) return E_NOINTERFACE;
  *out = static_cast<IDataObject*>(this);
  AddRef();
  return S_OK;
}

ULONG CDataObject::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CDataObject::GetDataHere(FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_POINTER;
  const ClipboardFormats& f = Formats();
  const CLIPFORMAT cf = format->cfFormat;
  HGlobalWriter stream(medium->hGlobal);
  if (medium->hGlobal == nullptr) return E_INVALIDARG;
  CDelegationBase* node = CDelegationBase::FromCookie(cookie_);
  auto text = [&](const char* ansi) { return stream.WriteWide(qvnx::console::AnsiToWide(ansi ? ansi : "")); };
  if (cf == f.internal) {
    const uint32_t words[2] = {id_, LibraryTag()};
    return stream.Write(words, sizeof words);
  }
  if (cf == f.snapin_classid) {
    const std::string bytes = qvnx::base::GuidBytes(CLSID_Snapin);
    return stream.Write(bytes.data(), bytes.size());
  }
  if (cf == f.object_version) {
    const uint32_t version = 3000;
    return stream.Write(&version, sizeof version);
  }
  const bool node_format = cf == f.display_name || cf == f.node_type || cf == f.sz_node_type ||
                           cf == f.ism_machine || cf == f.ism_instance || cf == f.ism_service;
  if (!node_format) return DV_E_FORMATETC;
  if (node == nullptr) return DV_E_FORMATETC;  // a node that is gone answers nothing
  if (cf == f.display_name) return text(node->GetDisplayName(0));
  if (cf == f.node_type) {
    const std::string bytes = qvnx::base::GuidBytes(node->GetNodeType());
    return stream.Write(bytes.data(), bytes.size());
  }
  if (cf == f.sz_node_type) return text(qvnx::base::GuidToString(node->GetNodeType()).c_str());
  if (cf == f.ism_machine) return text(node->GetAdminText(0));
  if (cf == f.ism_instance) return text(node->GetAdminText(1));
  return text(node->GetAdminText(2));
}

CDataObject* ExtractOwnDataObject(IDataObject* data) {
  if (data == nullptr || IsMmcSpecialDataObject(data)) return nullptr;
  HGLOBAL block = GlobalAlloc(4);
  if (block == nullptr) return nullptr;
  FORMATETC format;
  format.cfFormat = Formats().internal;
  STGMEDIUM medium;
  medium.hGlobal = block;
  CDataObject* own = nullptr;
  if (SUCCEEDED(data->GetDataHere(&format, &medium)) && block->bytes.size() >= 8 &&
      Read32(block->bytes, 4) == LibraryTag()) {
    own = DataObjects().Find(Read32(block->bytes, 0));
  }
  GlobalFree(block);
  return own;
}

CDelegationBase* ExtractNode(IDataObject* data) {
  CDataObject* own = ExtractOwnDataObject(data);
  if (own == nullptr || own->type() == CCT_RESULT) return nullptr;
  return CDelegationBase::FromCookie(own->cookie());
}

}  // namespace qvnxadmin
