/*
 * Collects service providers from the server's list and device contacts from a directory search
 * into memory, then formats both lists as text and swaps them in for the old files. Providers are
 * read first, because each device looks up its provider's GUID in that list by service name. Every
 * exported row becomes a device whose GUID text is noted under its groups; the pointers between
 * groups and devices are made after the last row. No output file is opened until the search has
 * succeeded.
 */
#include "QVNXImpExp/client_export.h"

#include <cstring>
#include <memory>
#include <set>

#include "common/csv/device_search.h"
#include "common/device/access_entry.h"
#include "common/device/pin_list.h"
#include "common/device/device_values.h"
#include "common/directory/naming_context.h"
#include "common/services/service_list.h"
#include "platform/base/strings.h"
#include "platform/directory/directory.h"
#include "common/csv/replacement_file.h"

namespace {

namespace dir = qvnx::directory;
using qvnx::base::Format;

// Both files hold access lists (with their passwords) and PINs.
constexpr unsigned kFileMode = 0640;

// The columns the row loop and AddToGroups read by name, such as objectGUID and memberOf, are
// requested here. Keep the list in step when another column is read.
const std::vector<std::string> kClientSearchAttributes = {
    "objectClass",   "objectGUID",  "targetAddress", "distinguishedName", "telephoneNumber",     "homePhone",
    "extensionData", "displayName", "mailNickname",  "legacyExchangeDN",  "extensionAttribute1", "memberOf"};

// Sets what comes from the parsed record; the caller has already set the GUID, the names and the
// numbers from the row. Fields not set here, such as ContentIndex, keep their defaults.
void FillDevice(const device::DeviceRecord& record, const CServiceProviderList& providers, ClientDeviceRecord& d) {
  // Numeric is tested first, so a "numeric" record with TwoWay set still becomes 0; any other
  // two-way record becomes 2 and the rest 1. kCellphone never results here.
  d.TypeIndex = qvnx::base::EqualsNoCase(record.Type, "Numeric") ? kPagerNumeric
                : record.TwoWay                                   ? kPagerAlpha2Way
                                                                  : kPagerAlpha1Way;
  d.Address = device::AccessListAsTyped(record.AccessList);
  d.SinglePin = record.Pins.find('~') == std::string::npos;
  std::string pins = record.Pins;
  device::UnscramblePin(pins);
  // The order of these pointers is the number PickPin takes: n = 3 fills byProtocol[2], which is
  // PinWctp. Reordering them would put PINs under the wrong protocol.
  std::string* byProtocol[] = {&d.PinTap, &d.PinSnpp, &d.PinWctp, &d.PinSmpp, &d.PinSmtp};
  for (int n = 1; n <= 5; ++n) *byProtocol[n - 1] = device::PickPin(pins, n);
  d.SendCounter = (device::ReadDecimal(record.Features) & device::kSendCounter) != 0;
  d.Counter = device::ReadDecimal(record.Counter);
  // A service name that is not in the list, or a list that stayed empty, leaves the device with
  // GUID_NULL as its provider.
  if (const ServiceProviderRecord* provider = providers.FindByName(record.Service)) {
    d.ServiceProviderGuid = provider->Id;
  }
}

// Devices.dat is Windows-1252 text: a name that it cannot hold would be written with "?" in it.
const std::string kNotWindows1252 = "characters that Devices.dat cannot hold";

// Notes the device under each group of its memberOf column and creates a group record at the first
// sight of its name. Groups are looked up by name, not by DN, so two groups with the same display
// name share one record.
void AddToGroups(dir::SearchResult& rows, CDeviceList& devices, const ClientDeviceRecord& device,
                 std::set<std::string>& groupsLeftOut, ImpExpConsole& console) {
  std::vector<dir::Value> groups;
  // A failed read leaves the device without groups and is not reported.
  if (FAILED(rows.GetColumn("memberOf", groups))) return;
  for (const dir::Value& g : groups) {
    // The set lives for the whole search: a group with 200 exported members is reported once, not
    // 200 times, and is not bound again.
    if (groupsLeftOut.contains(g.text)) continue;
    // A DN read with "?" for what Windows-1252 lacks names no group: such a group is left out as well.
    std::string name;
    bool inexact = g.inexact;
    // A group that cannot be bound or has no name is skipped without a report. It is not
    // remembered, so its next member tries it again.
    if (!inexact && !GetGroupDisplayName(g.text, name, &inexact)) continue;
    if (inexact) {
      groupsLeftOut.insert(g.text);
      console.PrintError("An error was encountered when attempting to export the group " + g.text +
                         ".  Its name holds " + kNotWindows1252 + "; the group was left out of the file.");
      continue;
    }
    ClientGroupRecord* group = devices.groups().FindByName(name);
    if (group == nullptr) {
      group = devices.groups().NewGroup();
      group->DisplayName = name;
    }
    // Only the text is kept for now; ResolveGroupMembers turns it into pointers. A device in two
    // groups that share a record is entered once, since equal texts are not added again.
    group->AddMemberGuid(qvnx::com::GuidToString(device.Id));
  }
}

// Returns false so that a caller can report and leave in one statement. The reason comes from the
// file's own error number, so `file` must be the one whose step failed.
bool WriteFailed(ImpExpConsole& console, const char* what, const ReplacementFile& file) {
  console.PrintError(std::string("Unable to open ") + what + " data file for writing.  " +
                     std::strerror(file.error()));
  return false;
}

}  // namespace

bool GetGroupDisplayName(const std::string& groupDn, std::string& name, bool* inexact) {
  name.clear();
  std::unique_ptr<dir::DirectoryObject> group;
  // This return leaves `*inexact` untouched, so the caller has to initialize it.
  if (FAILED(dir::OpenObject("LDAP://" + groupDn, group))) return false;
  dir::Value value;
  if (SUCCEEDED(group->Get("displayName", value))) name = value.text;
  if (name.empty() && SUCCEEDED(group->Get("cn", value))) name = value.text;
  // `value` still holds the attribute that gave the name: cn is read only when displayName gave
  // none.
  if (inexact != nullptr) *inexact = !name.empty() && value.inexact;
  return !name.empty();
}

bool ExportServiceProviders(const std::string& serverName, CServiceProviderList& list, ImpExpConsole& console) {
  console.Print(Format("Exporting Service Provider list from server %s.\n", serverName.c_str()));
  // A missing server name is no failure: the run goes on and devices get no provider.
  if (serverName.empty()) return true;
  CServiceList services;
  services.SetServer(serverName);
  if (uint32_t error = services.ReadServiceFile(); error != 0) {
    console.PrintDirectoryError(error,
                                "An error was encountered when attempting to read the service provider list " +
                                    services.GetPath() + ".  The devices are exported without their providers.",
                                "");
    return false;
  }
  for (size_t i = 0; i < services.GetCount(); ++i) {
    const ServiceProviderEntry& entry = *services.GetAt(i);
    console.Print(Format("   Processing %s.\n", entry.Name.c_str()));
    // The record's Id is generated as it is made, and FillDevice copies it into the devices.
    // Reading the list again between the two halves would break those links.
    ServiceProviderRecord* record = list.NewRecord();
    record->DisplayName = entry.Name;
    record->Address = device::AccessListAsTyped(entry.AccessList);
  }
  return true;
}

bool ExportDevicesToClientDat(const std::string& addressType, const CServiceProviderList& providers,
                              CDeviceList& devices, ImpExpConsole& console) {
  console.Print(Format("Exporting Device list for %s devices from active directory.\n", addressType.c_str()));
  std::string base;
  HRESULT hr = GetDefaultNamingContext(base);
  if (FAILED(hr)) {
    console.PrintDirectoryError(hr, "An error was encountered when attempting to read the default naming context "
                                    "of the domain.  The client data files were not written.",
                                "");
    return false;
  }
  const std::string basePath = "LDAP://" + base;
  csv::DeviceSearch search;
  std::set<std::string> groupsLeftOut;  // reported once each
  hr = csv::StartDeviceSearch(basePath, addressType, kClientSearchAttributes, search);
  // The end of the rows is a success code other than S_OK, so it leaves the loop and passes the
  // FAILED test below. A failed start skips the loop, and a failed row ends it; both reach that
  // test with their error.
  while (SUCCEEDED(hr)) {
    hr = search.Rows->GetNextRow();
    if (hr != S_OK) break;
    dir::SearchResult& rows = *search.Rows;
    std::string targetAddress;
    csv::FirstColumnValue(rows, "targetAddress", targetAddress);
    device::DeviceRecord record;
    // Rows of another address type, or without a readable device record, are passed over without a
    // report.
    if (!csv::TargetAddressOfType(targetAddress, addressType) || !csv::ReadRowDeviceRecord(rows, record)) continue;

    // Checked before NewDevice, so a device that is left out leaves neither a half-filled record
    // nor a group membership behind.
    if (csv::AnyColumnInexact(rows, {"displayName", "telephoneNumber", "homePhone"})) {
      std::string dn;
      csv::FirstColumnValue(rows, "distinguishedName", dn);
      console.PrintError("An error was encountered when attempting to export the device object " + dn +
                         ".  Its names hold " + kNotWindows1252 + "; the device was left out of the file.");
      continue;
    }
    ClientDeviceRecord* device = devices.NewDevice();
    std::string guid;
    // An objectGUID that is not 16 bytes leaves the device the new identity it was made with.
    if (csv::FirstColumnValue(rows, "objectGUID", guid)) (void)qvnx::com::GuidFromBytes(guid, device->Id);
    csv::FirstColumnValue(rows, "displayName", device->DisplayName);
    csv::FirstColumnValue(rows, "telephoneNumber", device->Data1);
    csv::FirstColumnValue(rows, "homePhone", device->Data2);
    console.Print(Format("   Processing %s.\n", device->DisplayName.c_str()));
    FillDevice(record, providers, *device);
    // Has to follow the reading of objectGUID, because the groups note the text of the Id as it is
    // now.
    AddToGroups(rows, devices, *device, groupsLeftOut, console);
  }
  if (FAILED(hr)) {
    console.PrintDirectoryError(hr,
                                "An error was encountered when attempting to search the directory object " +
                                    basePath + ".  The client data files were not written.",
                                "");
    return false;
  }
  // Waits for the last row, when every device that a noted GUID can name is in the list.
  devices.ResolveGroupMembers();
  return true;
}

bool ExportClientData(const std::string& serverName, const std::string& addressType, ImpExpConsole& console) {
  CServiceProviderList providers;
  // The result is ignored on purpose: without providers the devices are still exported. The report
  // has marked the console as failed, so the command returns false even when both files are
  // written.
  ExportServiceProviders(serverName, providers, console);
  CDeviceList devices;
  if (!ExportDevicesToClientDat(addressType, providers, devices, console)) return false;

  ReplacementFile providersFile(kServiceProvidersDatFileName, kFileMode);
  ReplacementFile devicesFile(kDevicesDatFileName, kFileMode);
  if (!providersFile.Open() || !providersFile.Append(FormatServiceProvidersDat(providers)) || !providersFile.Close()) {
    return WriteFailed(console, "Service Provider", providersFile);
  }
  // Still ahead of any rename, so a full disk here leaves both old files in place.
  if (!devicesFile.Open() || !devicesFile.Append(FormatDevicesDat(devices)) || !devicesFile.Close()) {
    return WriteFailed(console, "device", devicesFile);
  }
  if (!providersFile.Rename()) return WriteFailed(console, "Service Provider", providersFile);
  if (!devicesFile.Rename()) return WriteFailed(console, "device", devicesFile);
  // A device or group that was left out makes this false although the new files are in place.
  return !console.failed();
}
