#pragma once
// One line of a device list import, made ready for the directory: the container, names, DeviceRecord,
// targetAddress and ReminderSettings that a DeviceListCsv line (common/csv) asks for, with the service
// provider's access list and carried settings from Services.dat (CServiceList). The utility's "-I"
// command and the administration snap-in's import share it; device_contact_writer.h writes the result.
//
// Plain functions on values, except DefaultDeviceContainer (a directory read); safe on any thread.

#include <string>

#include "common/csv/device_list_csv.h"
#include "common/device/device_record.h"
#include "common/services/service_list.h"

namespace devimport {

struct DeviceImportRow {
  std::string Container;         // DN of the container that holds (or is to hold) the contact
  std::string DisplayName;       // displayName, and the value of the contact's CN
  std::string Alias;             // mailNickname
  device::DeviceRecord Record;   // with the provider's values applied
  std::string ReminderSettings;  // extensionAttribute1
  // The list has no RemindersEnable or no RemindersFromDN column: an existing contact keeps that part of
  // its reminder setting (csv::MergeReminderSettings).
  bool KeepRemindersEnable = false;
  bool KeepRemindersFromDn = false;
  std::string LegacyExchangeDn;  // "" when the list has no LegacyDN column
  bool Delete = false;           // the Service column says "delete" (any case): remove the contact
  // The provider's values were not applied: an existing contact keeps the record fields that no column
  // carries (CopyCarriedFields) instead of having them replaced or emptied.
  bool KeepCarriedFields = false;
  // Neither the Access List column nor a provider gave an access list: an existing contact keeps its
  // own (a device without one could not be paged), and no new contact is made from the line.
  bool KeepAccessList = false;
  int LineNumber = 0;  // the line of the list the row was read from; 0 when it came from elsewhere
};

// "CN=Users," followed by the domain's default naming context; "CN=Users," alone when that cannot be
// read. The container of lines of a list without a DistinguishedName column.
std::string DefaultDeviceContainer();

// The line's device. The container is the DistinguishedName column, or DefaultDeviceContainer() (asked
// again for every line) when the list has none; the columns are normalised by csv::ImportDeviceCsvRow;
// with a LegacyDN column the legacyExchangeDN is csv::LegacyDnOfColumn ("" for an empty column, which
// leaves the contact's value as it is). The service is looked up by exact name. An empty Access List
// column asks for the provider's values: ApplyServiceProvider. A filled one (or a service not in the
// list) keeps the device's own: the columns' access list and length, and KeepCarriedFields, so that an
// import of an export changes nothing; a new contact then takes the provider's carried fields. A row
// left without an access list gets KeepAccessList.
DeviceImportRow PrepareDeviceImportRow(const csv::DeviceCsvRow& row, const csv::DeviceListCsvLayout& layout,
                                       const CServiceList& services);

// Why the row cannot be written, found before any directory call: "" when nothing stands in the way.
// The texts name the column to mend: a line naming no device (no container, display name or alias), an
// empty DistinguishedName or Display Name column, and (unless the row deletes) a "/" in a record field,
// which would shift the fields after it in the record and the address.
std::string DeviceImportRowFault(const DeviceImportRow& row);

// The provider's values replace the record's: AccessList, LegacyComm (CommSettings), DtmfPauseAfterDial,
// DtmfPauseAfterPin, LegacyText (Password), DtmfSeparator, LegacyMaxPageLength (DefaultMaxLength, "%i")
// and MaxPages ("%i"). ApplyProviderCarriedFields: all but AccessList and LegacyMaxPageLength.
void ApplyProviderCarriedFields(const ServiceProviderEntry& provider, device::DeviceRecord& record);
void ApplyServiceProvider(const ServiceProviderEntry& provider, device::DeviceRecord& record);

// The record fields that no column of the list carries (LegacyComm, LegacyText, the DTMF pauses and
// separator, MaxPages) copied from `from`.
void CopyCarriedFields(const device::DeviceRecord& from, device::DeviceRecord& to);

// The contact's targetAddress: `addressType`, ":" and the DeviceAddress of the record
// (device::AddressPartsOfRecord, device::BuildDeviceAddress).
std::string BuildTargetAddress(const std::string& addressType, const device::DeviceRecord& record);

}  // namespace devimport
