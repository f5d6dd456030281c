/*
 * Backs global memory with heap objects whose bytes can grow in place, so writing past the end
 * never changes the caller's handle.
 */
#include "platform/console/data_object.h"

#include <cstring>
#include <new>

HGLOBAL GlobalAlloc(size_t size) {
  auto* block = new (std::nothrow) GlobalBlock;
  if (block != nullptr) block->bytes.assign(size, 0);
  return block;
}

void GlobalFree(HGLOBAL block) { delete block; }

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (medium == nullptr) return;
  GlobalFree(medium->hGlobal);
  // Clearing the handle keeps a second release from freeing the block twice.
  medium->hGlobal = nullptr;
  SafeRelease(medium->pUnkForRelease);
}

HRESULT HGlobalWriter::Write(const void* data, size_t size) {
  if (block_ == nullptr) return E_INVALIDARG;
  // Only grows: 6 bytes written at position 4 need 10; a longer block keeps its tail.
  if (block_->bytes.size() < pos_ + size) block_->bytes.resize(pos_ + size);
  if (size != 0) std::memcpy(block_->bytes.data() + pos_, data, size);
  pos_ += size;
  return S_OK;
}

HRESULT HGlobalWriter::WriteWide(std::u16string_view text) {
  std::u16string with_end(text);
  with_end += u'\0';
  return Write(with_end.data(), with_end.size() * sizeof(char16_t));
}
