/*
 * Builds the device contacts of the tests from their number alone, so a test can tell from i what
 * the directory and the exported list must hold. DeviceContactsLdif makes a record for each
 * number, lets the provider's values replace the record's own, and derives both the target address
 * and the stored record text from the result. AddProviders feeds this as well as the Services.dat
 * that WriteProviders writes, so the two agree on the providers' values.
 */
#include "QVNXAdmin/devices/tests/device_fixture.h"

#include <cstdlib>

#include "common/devimport/import_row.h"
#include "common/device/device_record.h"
#include "platform/base/strings.h"
#include "platform/directory/directory.h"
#include "tests/support/provider_share.h"

namespace devicetest {

namespace {

using qvnx::base::Format;

device::DeviceRecord RecordOf(int i, const CServiceList& providers) {
  device::DeviceRecord r;
  // AddProviders adds neither "<None>" nor "Gone Provider", so devices with i % 4 of 0 or 3 keep
  // their own access list and length.
  static const char* const kServices[] = {"<None>", "Acme Paging", "Beep Co", "Gone Provider"};
  r.Service = kServices[i % 4];
  r.Type = i % 3 == 0 ? "Numeric" : "Alphanumeric";
  r.Pins = i % 5 == 0 ? Format("P%07d", i * 7) : Format("55%05d", i);
  r.AlternatePins = i % 6 == 0 ? Format("99%03d", i % 1000) : "";
  r.UseAlternatePins = i % 12 == 0;
  r.TwoWay = i % 8 == 1;
  r.Counter = Format("%d", i);
  r.Features = i % 9 == 0 ? "7" : (i % 2 == 0 ? "1" : "0");
  // The product wraps at 32 bits; for i = 1 the low 24 bits are 3779b1.
  r.WeekdayHours = static_cast<uint32_t>(i) * 2654435761u & 0xffffffu;
  r.WeekendHours = i % 4 == 0 ? 0u : 0xffffffu;
  r.AccessList = Format("TAP:555%04d:1200::0:80", i % 10000);
  r.LegacyMaxPageLength = "80";
  if (const ServiceProviderEntry* provider = providers.FindByName(r.Service)) {
    // This comes last because it replaces values set above: device 1 ends with Acme's access list
    // and length 100, not with its own TAP:5550001:1200::0:80 and 80.
    devimport::ApplyServiceProvider(*provider, r);
  }
  return r;
}

}  // namespace

void AddProviders(CServiceList& services) {
  ServiceProviderEntry* acme = services.AddNewEntry();
  acme->Name = "Acme Paging";
  acme->AccessList = "TAP:5559999:2400::0:100;SNPP:snpp.example:444:1:0:::100";
  acme->DefaultMaxLength = 100;
  acme->MaxPages = 2;
  ServiceProviderEntry* beep = services.AddNewEntry();
  beep->Name = "Beep Co";
  beep->AccessList = "DTMF:5550000:8:2:*";
}

void WriteProviders(const std::string& server) {
  if (qvnx::testing::WriteProviderList(server, AddProviders) != 0) std::abort();
}

std::string DeviceName(int i) { return Format(i % 7 == 3 ? "Device, %05d" : "Device %05d", i); }

std::string DeviceContainer(int i) { return i % 2 == 0 ? "CN=Users," + std::string(kDomain) : kFieldContainer; }

std::string DeviceContactsLdif(const std::string& addressType, int first, int count) {
  CServiceList providers;
  AddProviders(providers);
  std::string ldif = "dn: " + std::string(kFieldContainer) + "\nobjectClass: container\ncn: Field\n\n";
  for (int i = first; i < first + count; ++i) {
    const device::DeviceRecord record = RecordOf(i, providers);
    const std::string alias = Format("dev%05d", i);
    const std::string address = devimport::BuildTargetAddress(addressType, record);
    ldif += "dn: CN=" + qvnx::directory::EscapeDnValue(DeviceName(i)) + "," + DeviceContainer(i) + "\n";
    ldif += "objectClass: contact\ncn: " + DeviceName(i) + "\ndisplayName: " + DeviceName(i) + "\n";
    ldif += "mailNickname: " + alias + "\n";
    ldif += "targetAddress: " + address + "\n";
    ldif += "proxyAddresses: SMTP:" + alias + "@quorvane.test\nproxyAddresses: " + address + "\n";
    ldif += "extensionName: QVNX\n";
    ldif += "extensionData: " + device::BuildDeviceRecord(record) + "\n";
    // Every tenth device has a second extensionData value, which is not a device record and has to
    // survive an import.
    if (i % 10 == 0) ldif += Format("extensionData: OTHER:%d\n", i);
    ldif += i % 3 == 0 ? "extensionAttribute1: 0,\n" : "extensionAttribute1: 1,CN=Alice Admin,CN=Users," + std::string(kDomain) + "\n";
    ldif += "legacyExchangeDN: /o=First Organization/ou=First Administrative Group/cn=Recipients/cn=" + alias + "\n\n";
  }
  return ldif;
}

}  // namespace devicetest
