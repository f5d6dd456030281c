#include "common/csv/device_list_export.h"

#include "common/csv/device_list_csv.h"
#include "common/csv/device_search.h"

namespace csv {

namespace {

// The devices' lines go to Write in pieces of about this size: one write per line would cost the
// writers a system call each.
constexpr size_t kWritePiece = 64 * 1024;

}  // namespace

HRESULT ExportDeviceList(const std::string& basePath, const std::string& addressType,
                         const DeviceListExportHooks& hooks, int32_t* devices) {
  int32_t written = 0;
  bool leftOutUnreported = false;
  if (devices != nullptr) *devices = 0;
  if (!hooks.Write(DeviceListCsvHeaderLine())) return kExportWriteFailed;
  DeviceSearch search;
  // Every row is read: the next page comes while this one's lines are formatted and written.
  HRESULT hr = StartDeviceSearch(basePath, addressType, DeviceCsvSearchAttributes(), search, true);
  std::string pending;
  while (SUCCEEDED(hr)) {
    hr = search.Rows->GetNextRow();
    if (hr != S_OK) break;
    DeviceCsvContact contact;
    std::string dn;
    if (!ReadDeviceCsvContact(*search.Rows, addressType, contact, dn)) continue;
    if (hooks.Progress) hooks.Progress(dn);
    if (contact.HasInexactText) {
      if (hooks.LeftOut) {
        hooks.LeftOut(dn);
      } else {
        leftOutUnreported = true;
      }
      continue;
    }
    if (hooks.FindContainer) hooks.FindContainer(dn, contact.Container);
    AppendDeviceCsvLine(pending, DeviceCsvRowOf(contact));
    if (pending.size() >= kWritePiece) {
      if (!hooks.Write(pending)) return kExportWriteFailed;
      pending.clear();
    }
    ++written;
    if (devices != nullptr) *devices = written;
  }
  // The lines read before a failure are written too, as they came.
  if (!pending.empty() && !hooks.Write(pending)) return kExportWriteFailed;
  if (FAILED(hr)) return hr;
  return leftOutUnreported ? kExportRowsLeftOut : S_OK;
}

}  // namespace csv
