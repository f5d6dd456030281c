#pragma once
// Data objects: what the console and the snap-ins hand one another to describe a node. A reader asks
// for a clipboard format (registered by name, runtime/clipboard.h) and gets the bytes written into a
// global memory block it supplies (GetDataHere) or one the object allocates (GetData).

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console/unknown.h"

using CLIPFORMAT = uint16_t;

inline constexpr IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD TYMED_HGLOBAL = 1;
inline constexpr HRESULT DV_E_FORMATETC = MakeHResult(0x80040064);
inline constexpr HRESULT DV_E_TYMED = MakeHResult(0x80040069);
inline constexpr HRESULT STG_E_MEDIUMFULL = MakeHResult(0x80030070);

// A global memory block: a growable run of bytes that the allocator owns until GlobalFree.
struct GlobalBlock {
  std::vector<uint8_t> bytes;
};
using HGLOBAL = GlobalBlock*;

// A zero-filled block of `size` bytes (null when it cannot be made).
HGLOBAL GlobalAlloc(size_t size);
void GlobalFree(HGLOBAL block);

struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  void* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = TYMED_HGLOBAL;
};

struct STGMEDIUM {
  DWORD tymed = TYMED_HGLOBAL;
  HGLOBAL hGlobal = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};

// Frees the block of a medium that GetData filled.
void ReleaseStgMedium(STGMEDIUM* medium);

// A stream over a caller's block, written from the start; it grows the block as needed and never
// frees it (CreateStreamOnHGlobal without delete-on-release).
class HGlobalWriter {
 public:
  explicit HGlobalWriter(HGLOBAL block) : block_(block) {}
  [[nodiscard]] HRESULT Write(const void* data, size_t size);
  [[nodiscard]] HRESULT WriteWide(std::u16string_view text);  // with its terminator

 private:
  HGLOBAL block_;
  size_t pos_ = 0;
};

class IDataObject : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  [[nodiscard]] virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  [[nodiscard]] virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  [[nodiscard]] virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  [[nodiscard]] virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  [[nodiscard]] virtual HRESULT EnumFormatEtc(DWORD direction, void** enumerator) = 0;
  [[nodiscard]] virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, void* sink, DWORD* connection) = 0;
  [[nodiscard]] virtual HRESULT DUnadvise(DWORD connection) = 0;
  [[nodiscard]] virtual HRESULT EnumDAdvise(void** enumerator) = 0;
};
