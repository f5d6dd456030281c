#include "common/csv/device_list_export.h"

#include <vector>

#include "common/csv/device_list_csv.h"
#include "common/csv/device_search.h"

namespace csv {

namespace {

// The devices' lines go to Write in pieces of about this size: one write per line would cost the
// writers a system call each.
constexpr size_t kWritePiece = 64 * 1024;

// The lines of the list on their way to Write, and the ones held back until the list shows that it is
// not UTF-8 (see the header).
class ListLines {
 public:
  explicit ListLines(const DeviceListExportHooks& hooks) : hooks_(hooks) {}

  // Takes a device's line; false when Write refused.
  bool Add(const std::string& dn, const DeviceCsvRow& row) {
    const size_t start = pending_.size();
    AppendDeviceCsvLine(pending_, row);
    if (!shownNotUtf8_) {
      const TextBytes bytes = ClassifyTextBytes(std::string_view(pending_).substr(start));
      if (bytes == TextBytes::kUtf8) {
        held_.push_back({dn, pending_.substr(start)});
        pending_.resize(start);
        return true;
      }
      if (bytes == TextBytes::kNotUtf8) ReleaseHeld();
    }
    ++written_;
    return pending_.size() < kWritePiece || Flush();
  }

  // Writes what is pending; false when Write refused.
  bool Flush() {
    if (pending_.empty()) return true;
    const bool ok = hooks_.Write(pending_);
    pending_.clear();
    return ok;
  }

  // The devices still held: they cannot be written. Returns whether each was reported.
  bool LeaveOutHeld() {
    for (const Held& h : held_) {
      if (!hooks_.LeftOut) return false;
      hooks_.LeftOut(h.Dn, kLeftOutReadsAsUtf8);
    }
    return true;
  }

  int32_t written() const { return static_cast<int32_t>(written_); }

 private:
  // A line that is not UTF-8 is on its way: the held lines follow it.
  void ReleaseHeld() {
    shownNotUtf8_ = true;
    for (const Held& h : held_) pending_ += h.Line;
    written_ += held_.size();
    held_.clear();
  }

  struct Held {
    std::string Dn;
    std::string Line;
  };
  const DeviceListExportHooks& hooks_;
  std::string pending_;
  std::vector<Held> held_;
  size_t written_ = 0;
  bool shownNotUtf8_ = false;
};

}  // namespace

HRESULT ExportDeviceList(const std::string& basePath, const std::string& addressType,
                         const DeviceListExportHooks& hooks, int32_t* devices) {
  bool leftOutUnreported = false;
  if (devices != nullptr) *devices = 0;
  if (!hooks.Write(DeviceListCsvHeaderLine())) return kExportWriteFailed;
  DeviceSearch search;
  // Every row is read: the next page comes while this one's lines are formatted and written.
  HRESULT hr = StartDeviceSearch(basePath, addressType, DeviceCsvSearchAttributes(), search, true);
  ListLines lines(hooks);
  while (SUCCEEDED(hr)) {
    hr = search.Rows->GetNextRow();
    if (hr != S_OK) break;
    DeviceCsvContact contact;
    std::string dn;
    if (!ReadDeviceCsvContact(*search.Rows, addressType, contact, dn)) continue;
    if (hooks.Progress) hooks.Progress(dn);
    if (contact.HasInexactText) {
      if (hooks.LeftOut) {
        hooks.LeftOut(dn, kLeftOutNotWindows1252);
      } else {
        leftOutUnreported = true;
      }
      continue;
    }
    if (hooks.FindContainer) hooks.FindContainer(dn, contact.Container);
    const bool ok = lines.Add(dn, DeviceCsvRowOf(contact));
    if (devices != nullptr) *devices = lines.written();
    if (!ok) return kExportWriteFailed;
  }
  // The lines read before a failure are written too, as they came.
  if (!lines.Flush()) return kExportWriteFailed;
  if (FAILED(hr)) return hr;
  if (!lines.LeaveOutHeld()) leftOutUnreported = true;
  return leftOutUnreported ? kExportRowsLeftOut : S_OK;
}

}  // namespace csv
