#pragma once
// The directory side of every device list export: the search for the device contacts of one address
// type and the reading of one result row into what a DeviceListCsv line (device_list_csv.h) or a
// client data file needs. The service's daily export and the utility's exports share it.
//
// Runs on the caller's thread with the directory layer's process-wide provider; no lock.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/csv/device_list_csv.h"
#include "common/device/device_record.h"
#include "platform/base/hresult.h"
#include "platform/directory/directory.h"

namespace csv {

// The attributes a DeviceListCsv export asks for, in the order the exports name them.
const std::vector<std::string>& DeviceCsvSearchAttributes();

// A started search and its rows; the search object must outlive the rows.
struct DeviceSearch {
  std::unique_ptr<qvnx::directory::DirectorySearch> Search;
  std::unique_ptr<qvnx::directory::SearchResult> Rows;
};

// Binds `basePath` ("LDAP://" + a domain's DN) and runs the subtree search in pages of 1000 for
// (targetAddress=<addressType>:*), the type escaped (RFC 4515), asking for `attributes`. Returns S_OK
// with `out` ready for GetNextRow, or the failing bind's or search's result. `readAhead`: the next
// page is fetched while the rows of the current one are read (SearchPreferences::read_ahead), for a
// caller that reads every row.
HRESULT StartDeviceSearch(const std::string& basePath, const std::string& addressType,
                          const std::vector<std::string>& attributes, DeviceSearch& out, bool readAhead = false);
// The same search for an LDAP `filter` of the caller's.
HRESULT StartFilteredSearch(const std::string& basePath, const std::string& filter,
                            const std::vector<std::string>& attributes, DeviceSearch& out, bool readAhead = false);

// The first value of a column of the current row; false (and `out` untouched) when the row has none.
bool FirstColumnValue(qvnx::directory::SearchResult& rows, const char* name, std::string& out);

// Whether a targetAddress belongs to `addressType`: longer than the type and beginning with it,
// compared case-sensitively (the directory's filter ignores case, the connector does not).
bool TargetAddressOfType(const std::string& targetAddress, const std::string& addressType);

// The row's DeviceRecord: true when its first extensionData value is a DeviceRecord text
// (ReadDeviceRecordOctets) that decodes whole (DecodeDeviceRecord).
bool ReadRowDeviceRecord(qvnx::directory::SearchResult& rows, device::DeviceRecord& record);

// Whether one of the named text columns of the current row was read with characters that Windows-1252
// cannot hold (its first value; a missing column is not).
bool AnyColumnInexact(qvnx::directory::SearchResult& rows, std::initializer_list<const char*> names);

// Reads the current row into `contact` (all but Container, which the caller looks up) and `dn` (the
// row's distinguished name). False, with the row to be skipped, unless its targetAddress is of
// `addressType` and ReadRowDeviceRecord succeeds. Missing attributes give empty values (a missing
// extensionAttribute1 leaves ReminderSettings unset). HasInexactText is set when one of the texts read
// (the DN included) has characters that Windows-1252 cannot hold.
bool ReadDeviceCsvContact(qvnx::directory::SearchResult& rows, const std::string& addressType,
                          DeviceCsvContact& contact, std::string& dn);

}  // namespace csv
