#pragma once
// The export of a DeviceListCsv (device_list_csv.h): the header, then one line per device contact of
// an address type found below a search base (device_search.h), the lines written in pieces of about
// 64 KB as their rows are read. The utility's "-E" command, the administration snap-in's "Export
// Devices..." and the daily export run this one loop; each gives its own container lookup (whose
// failure reports differ) and its own output.
//
// Readers take a list without a byte-order mark for UTF-8 when all of it is valid UTF-8. A line whose
// Windows-1252 bytes all happen to form UTF-8 (bytes C3 BC are "A tilde, one quarter" in Windows-1252
// and "u umlaut" in UTF-8) is therefore held back until a line that is not UTF-8 has been written, and
// written after it; when no such line comes, the held devices are left out and reported.
//
// Runs on the caller's thread; the hooks are called on it, in row order (LeftOut for held devices at
// the end).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/hresult.h"

namespace csv {

struct DeviceListExportHooks {
  // Writes bytes of the list (the header line, then the devices' lines, whole lines in pieces of about
  // 64 KB); false stops the export.
  std::function<bool(const std::string& bytes)> Write;
  // Sets `container` to the DN of the container that holds the device `dn` (left empty when it cannot
  // be found; the hook reports that itself).
  std::function<void(const std::string& dn, std::string& container)> FindContainer;
  // Optional: the device `dn` is being read (progress windows show it).
  std::function<void(const std::string& dn)> Progress;
  // Optional: the device `dn` was left out of the list, and `why` (a sentence without its full stop):
  // its texts have characters that the list (Windows-1252) cannot hold, or their Windows-1252 bytes
  // all form UTF-8 and no other line shows that the list is not UTF-8, so that a reader would take
  // them for other characters (LeftOutWhy). Without this hook such a device makes the export's result
  // kExportRowsLeftOut, so that it is never lost unreported.
  std::function<void(const std::string& dn, const std::string& why)> LeftOut;
};

// The texts LeftOut is given.
inline constexpr const char* kLeftOutNotWindows1252 = "Its names hold characters that the device list cannot hold";
inline constexpr const char* kLeftOutReadsAsUtf8 =
    "Its names would be read back as other characters: their Windows-1252 bytes also form UTF-8, and no other "
    "device in the list shows that the list is Windows-1252";

// S_OK when every row was read and written; the failing bind's, search's or row's result otherwise;
// kExportWriteFailed when Write refused; kExportRowsLeftOut when the list is complete but for devices
// left out without a LeftOut hook. `devices` (optional) counts the lines written (or, after a refused
// Write, gathered for writing).
inline constexpr HRESULT kExportWriteFailed = static_cast<HRESULT>(0x8007001D);  // ERROR_WRITE_FAULT
inline constexpr HRESULT kExportRowsLeftOut = static_cast<HRESULT>(0x80070459);  // ERROR_NO_UNICODE_TRANSLATION
HRESULT ExportDeviceList(const std::string& basePath, const std::string& addressType,
                         const DeviceListExportHooks& hooks, int32_t* devices = nullptr);

}  // namespace csv
