/*
 * Reads formats in two ways: ExtractClipboardData supplies the memory block and frees it itself,
 * while ReadFirstDsObject takes a medium filled by the data object and releases it after decoding.
 */
#include "common/snapin/clipboard.h"

#include "platform/console/runtime/console_runtime.h"

namespace snapin {

HRESULT ExtractClipboardData(IDataObject* data, CLIPFORMAT format, size_t size, std::vector<uint8_t>& out) {
  HGLOBAL block = GlobalAlloc(size);
  if (block == nullptr) return E_OUTOFMEMORY;
  FORMATETC f;
  f.cfFormat = format;
  STGMEDIUM medium;
  medium.hGlobal = block;
  HRESULT hr = data->GetDataHere(&f, &medium);
  // Copied even when GetDataHere failed, so callers must check the result before using the bytes.
  out = block->bytes;
  GlobalFree(block);
  return hr;
}

bool ReadFirstDsObject(IDataObject* data, qvnx::console::DsObject& first) {
  if (data == nullptr) return false;
  static const CLIPFORMAT ds_object_names = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("DsObjectNames"));
  FORMATETC format;
  format.cfFormat = ds_object_names;
  format.dwAspect = DVASPECT_CONTENT;
  format.lindex = -1;
  format.tymed = TYMED_HGLOBAL;
  STGMEDIUM medium;
  if (FAILED(data->GetData(&format, &medium)) || medium.hGlobal == nullptr) return false;
  std::vector<qvnx::console::DsObject> objects;
  const bool read = qvnx::console::DecodeDsObjectNames(medium.hGlobal->bytes, objects) && !objects.empty();
  ReleaseStgMedium(&medium);
  // Written on success only; on false the caller's object is unchanged.
  if (read) first = objects.front();
  return read;
}

}  // namespace snapin
