/*
 * Turns what snap-ins hand back, task-memory texts and data object formats, into plain strings and
 * GUIDs. NodeTypeOf and ObjectIdentity both read through FormatBytes, so a failed read reaches
 * them as an empty string.
 */
#include "QVNXConsole/core/snapin_calls.h"

#include "platform/com/guid.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace qvnx::console {

std::string TakeText(LPOLESTR text) {
  std::string out = WideToAnsi(WideView(text));
  CoTaskMemFree(text);
  return out;
}

std::string FormatBytes(IDataObject* data, const char* format, size_t size) {
  if (data == nullptr) return "";
  HGLOBAL block = GlobalAlloc(size);
  FORMATETC f;
  f.cfFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormatA(format));
  STGMEDIUM m;
  m.hGlobal = block;
  std::string out;
  // The block's size is taken after the call, so bytes it grew by are included: ObjectIdentity
  // starts the display name at 0.
  if (SUCCEEDED(data->GetDataHere(&f, &m))) out.assign(block->bytes.begin(), block->bytes.end());
  GlobalFree(block);
  return out;
}

GUID NodeTypeOf(IDataObject* data) {
  GUID type = GUID_NULL;
  if (!com::GuidFromBytes(FormatBytes(data, "CCF_NODETYPE", 16), type)) return GUID_NULL;
  return type;
}

std::string ObjectIdentity(IDataObject* data) {
  return FormatBytes(data, "CCF_NODETYPE", 16) + "|" + FormatBytes(data, "CCF_DISPLAY_NAME", 0);
}

}  // namespace qvnx::console
