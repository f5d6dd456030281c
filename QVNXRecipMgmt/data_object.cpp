#include "QVNXRecipMgmt/data_object.h"

#include "QVNXRecipMgmt/recipmgmt_ids.h"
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

}  // namespace

HRESULT CDataObject::GetDataHere(FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_POINTER;
  if (medium->hGlobal == nullptr) return E_INVALIDARG;
  HGlobalWriter stream(medium->hGlobal);
  if (format->cfFormat == kInternal) return WriteInternal(stream);
  if (format->cfFormat == kSnapinClassId) {
    const std::string bytes = qvnx::com::GuidBytes(CLSID_Snapin);
    return stream.Write(bytes.data(), bytes.size());
  }
  // The node formats (kDisplayName, kNodeType, kSzNodeType) belong to nodes, and there are none.
  return DV_E_FORMATETC;
}

CDataObject* ExtractOwnDataObject(IDataObject* data) { return CDataObject::FromDataObject(data, kInternal); }

}  // namespace qvnxrecipmgmt
