#pragma once
// The device page's directory work on one device contact: reading its extensionData values, its
// reminder settings and its targetAddress when the page opens, the reminder user's name both ways,
// and writing the address, the record and the reminder settings together when it applies.
//
// Each failing step goes to the report sink right after the failing call (so the sink's error text
// can read the thread's extended directory error) with the page's message and advice; the work then
// goes on as the page's rules say. Used on the console's thread.

#include <cstdint>
#include <string>
#include <vector>

#include "common/devicepage/connector_lookup.h"
#include "platform/directory/directory.h"

namespace devicepage {

// All values of extensionData and the text of extensionAttribute1 (left as it was when the attribute
// is missing). False, with `values` empty, when extensionData could not be read (a missing one
// included); a missing attribute is not reported.
bool ReadDeviceAttributes(const std::string& path, std::vector<qvnx::directory::Value>& values,
                          std::string& reminder, const ReportSink& report);

// targetAddress into `address`. With `empty_path_ok` and an empty path: true with an empty text,
// nothing bound. Every failure is reported, a missing attribute included, and gives false.
bool GetEmailAddress(const std::string& path, std::string& address, bool empty_path_ok, const ReportSink& report,
                     const TraceSink& trace);

// The displayName of the user `dn` (empty on failure); the directory's result. Nothing is reported.
HRESULT GetReminderUserName(const std::string& dn, std::string& name);

// The distinguished name of the first user (objectClass user) of the domain whose displayName is
// exactly `display_name` (the text escaped as a filter value). 0 when found; otherwise the failing
// call's code, S_ADS_NOMORE_ROWS when no user has that name, and `dn` empty. Nothing is reported.
HRESULT ResolveReminderUser(const std::string& display_name, std::string& dn);

// How the address goes into proxyAddresses.
enum class ProxyRule {
  kOnlyValue,       // the address becomes the only value (a contact just created)
  kReplaceMatching  // values of the address type are replaced in place, others kept
};

// The address type prefix of a targetAddress: up to and including its first ":" when that is not its
// first character, else "PAGE:".
std::string AddressPrefix(const std::string& target_address);

// The proxyAddresses after writing `address` (whose prefix is `prefix`) by kReplaceMatching: the first
// value longer than the prefix whose text up to its first ":" (not the first character) equals the
// prefix is replaced by the address, further such values are dropped (the directory refuses a value
// twice); when none matched, the address is appended.
std::vector<std::string> ReplaceProxyAddresses(const std::vector<std::string>& values, const std::string& prefix,
                                               const std::string& address);

// What the page saves on a device contact.
struct DeviceContactTexts {
  std::string prefix;   // the address type prefix of the contact's current address (AddressPrefix)
  std::string address;  // the new targetAddress, prefix included
  ProxyRule proxy_rule = ProxyRule::kReplaceMatching;
  std::vector<qvnx::directory::Value> values;  // extensionData: the record first, then the kept values
  std::string reminder;                        // extensionAttribute1
};

// Writes targetAddress, proxyAddresses, extensionData and extensionAttribute1 in one modify request:
// all of them or, on a failure (reported), none.
void SaveDeviceContact(const std::string& path, const DeviceContactTexts& texts, const ReportSink& report,
                       const TraceSink& trace);

}  // namespace devicepage
