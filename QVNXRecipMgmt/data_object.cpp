#include "QVNXRecipMgmt/data_object.h"

#include <random>
#include <vector>

#include "QVNXRecipMgmt/recipmgmt_ids.h"
#include "common/snapin/clipboard.h"
#include "platform/console/live_table.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnxrecipmgmt {

namespace {

CLIPFORMAT Register(const char* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatA(name)); }

// The formats of the data object, registered when the library is loaded.
const CLIPFORMAT kDisplayName = Register("CCF_DISPLAY_NAME");
const CLIPFORMAT kNodeType = Register("CCF_NODETYPE");
const CLIPFORMAT kSzNodeType = Register("CCF_SZNODETYPE");
const CLIPFORMAT kSnapinClassId = Register("CCF_SNAPIN_CLASSID");
const CLIPFORMAT kInternal = Register("{3ca6c44f-5c1c-4038-9939-ba346ef4cc31}");

qvnx::console::LiveTable<CDataObject>& DataObjects() {
  static qvnx::console::LiveTable<CDataObject> objects;
  return objects;
}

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
  if (medium->hGlobal == nullptr) return E_INVALIDARG;
  HGlobalWriter stream(medium->hGlobal);
  if (format->cfFormat == kInternal) {
    const uint32_t words[2] = {id_, LibraryTag()};
    return stream.Write(words, sizeof words);
  }
  if (format->cfFormat == kSnapinClassId) {
    const std::string bytes = qvnx::base::GuidBytes(CLSID_Snapin);
    return stream.Write(bytes.data(), bytes.size());
  }
  // The node formats (kDisplayName, kNodeType, kSzNodeType) belong to nodes, and there are none.
  return DV_E_FORMATETC;
}

CDataObject* ExtractOwnDataObject(IDataObject* data) {
  if (data == nullptr || IsMmcSpecialDataObject(data)) return nullptr;
  std::vector<uint8_t> block;
  if (FAILED(snapin::ExtractClipboardData(data, kInternal, 8, block)) || block.size() < 8 ||
      Read32(block, 4) != LibraryTag()) {
    return nullptr;
  }
  return DataObjects().Find(Read32(block, 0));
}

}  // namespace qvnxrecipmgmt
