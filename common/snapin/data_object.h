#pragma once
// The frame of a snap-in library's data object (each library's CDataObject derives from
// CDataObjectBase<CDataObject> and answers GetDataHere for its own formats): reference counting (made
// with no reference), QueryInterface for IUnknown and IDataObject (E_FAIL without an out pointer),
// E_NOTIMPL for the other IDataObject methods, the cookie and item kind the console asked about, and
// the library's table of live data objects.
//
// The library's internal format carries the data object's id in that table and the library's tag
// (4 bytes each), so a library recognises its own data objects (FromDataObject) without trusting an
// address: another library may register the same internal format name and number its own data
// objects the same way; the tag, drawn when the library is loaded, tells its ids from theirs.

#include <cstdint>
#include <vector>

#include "common/snapin/clipboard.h"
#include "common/snapin/module.h"
#include "platform/console/live_table.h"
#include "platform/com/com_object.h"
#include "platform/console/mmc.h"

namespace snapin {

// This library's tag (never 0).
uint32_t LibraryTag();
// The little-endian 32-bit word at `at` of `bytes`.
uint32_t ReadWord32(const std::vector<uint8_t>& bytes, size_t at);

template <class Derived>
class CDataObjectBase : public qvnx::com::Object<E_FAIL, qvnx::com::Implements<IDataObject, IID_IDataObject>>,
                        private ObjectCounted {
 public:
  CDataObjectBase(MMC_COOKIE cookie, DATA_OBJECT_TYPES type)
      : Object(0), cookie_(cookie), type_(type), id_(Table().Add(this)) {}

  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, void**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(void**) override { return E_NOTIMPL; }

  MMC_COOKIE cookie() const { return cookie_; }
  DATA_OBJECT_TYPES type() const { return type_; }

  // This library's data object behind `data`, read through the library's `internal` format (null for
  // null, the console's special values and other snap-ins' data objects).
  static Derived* FromDataObject(IDataObject* data, CLIPFORMAT internal) {
    if (data == nullptr || IsMmcSpecialDataObject(data)) return nullptr;
    std::vector<uint8_t> block;
    if (FAILED(ExtractClipboardData(data, internal, 8, block)) || block.size() < 8 ||
        ReadWord32(block, 4) != LibraryTag()) {
      return nullptr;
    }
    return static_cast<Derived*>(Table().Find(ReadWord32(block, 0)));
  }

 protected:
  ~CDataObjectBase() override { Table().Remove(id_); }

  // The internal format's content: the id and the library's tag.
  [[nodiscard]] HRESULT WriteInternal(HGlobalWriter& stream) const {
    const uint32_t words[2] = {id_, LibraryTag()};
    return stream.Write(words, sizeof words);
  }

 private:
  // Held as the frame (the table is filled before Derived is constructed).
  static qvnx::console::LiveTable<CDataObjectBase>& Table() {
    static qvnx::console::LiveTable<CDataObjectBase> objects;
    return objects;
  }

  MMC_COOKIE cookie_;
  DATA_OBJECT_TYPES type_;
  uint32_t id_;
};

// CompareObjects of two of a library's data objects: S_OK when both are its own and name the same
// cookie, else S_FALSE.
template <class Derived>
[[nodiscard]] HRESULT CompareCookies(const Derived* a, const Derived* b) {
  return a != nullptr && b != nullptr && a->cookie() == b->cookie() ? S_OK : S_FALSE;
}

}  // namespace snapin
