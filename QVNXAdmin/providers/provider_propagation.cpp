#include "QVNXAdmin/providers/provider_propagation.h"

#include <memory>
#include <vector>

#include "common/device/device_record.h"
#include "common/device/record_address.h"
#include "common/devimport/import_row.h"
#include "common/directory/naming_context.h"
#include "common/directory/octets.h"
#include "common/directory/parent_container.h"
#include "common/errors/error_text.h"
#include "platform/directory/directory.h"
#include "platform/directory/filter.h"

namespace providers {

namespace {

namespace dir = qvnx::directory;

const std::string kEncountered = "An error was encountered when attempting to ";

// One device found by the search.
struct FoundDevice {
  std::string dn;
  std::string prefix;  // the address type of its targetAddress
  std::string record;  // the DeviceRecord text
};

std::string FirstText(dir::SearchResult& row, const char* column) {
  std::vector<dir::Value> values;
  if (FAILED(row.GetColumn(column, values)) || values.empty()) return {};
  return values.front().text;
}

// The text before the first ":" of a targetAddress; "PAGE" when there is none or it is empty.
std::string AddressPrefixOf(const std::string& targetAddress) {
  size_t colon = targetAddress.find(':');
  if (colon == std::string::npos || colon == 0) return "PAGE";
  return targetAddress.substr(0, colon);
}

// The first value of extensionData that is a record, byte for byte; false when there is none.
bool RecordOf(dir::SearchResult& row, std::string& record) {
  std::vector<dir::Value> values;
  if (FAILED(row.GetColumn("extensionData", values))) return false;
  for (const dir::Value& v : values) {
    if (v.text.size() >= device::kDeviceRecordTag.size() && v.text.starts_with(device::kDeviceRecordTag)) {
      record = v.text;
      return true;
    }
  }
  return false;
}

// Writes the addresses and the record of one device on its bound object.
class DeviceWriter {
 public:
  DeviceWriter(dir::DirectoryObject& object, std::string path, const PropagationReport& report)
      : object_(object), path_(std::move(path)), report_(report) {}

  // proxyAddresses: every value of the address's type replaced by the address (kept once, as the
  // directory refuses a value twice), or the address appended; then targetAddress.
  void SetAddresses(const std::string& address) {
    size_t colon = address.find(':');
    const std::string prefix = colon != std::string::npos && colon > 0 ? address.substr(0, colon + 1) : "PAGE:";
    (void)object_.GetInfo();  // a failure shows as the GetEx failure below, which is reported
    std::vector<dir::Value> values;
    if (FAILED(object_.GetEx("proxyAddresses", values))) {
      Check(object_.Put("proxyAddresses", dir::Value::String(address)),
            "set the singular Email proxy address for the object " + path_ +
                ".  The proxyAddresses property could not be written.",
            advice::kAddressNotCorrect);
    } else {
      std::vector<dir::Value> kept;
      bool replaced = false;
      for (const dir::Value& v : values) {
        const bool ofType = v.text.size() > prefix.size() && v.text.find(':') == prefix.size() - 1 &&
                            v.text.compare(0, prefix.size(), prefix) == 0;
        if (!ofType) {
          kept.push_back(v);
        } else if (!replaced) {
          kept.push_back(dir::Value::String(address));
          replaced = true;
        }
      }
      if (!replaced) kept.push_back(dir::Value::String(address));
      Check(object_.PutEx(dir::PropertyOp::kUpdate, "proxyAddresses", kept),
            "set the Email proxy address for the object " + path_ + ".  The proxyAddresses property could not be written.",
            advice::kAddressNotCorrect);
      (void)object_.SetInfo();  // a failure here is reported with the targetAddress commit, which sends it again
    }
    Check(object_.Put("targetAddress", dir::Value::String(address)),
          "set the Email address for the object " + path_ + ".  The targetAddress property could not be written.",
          advice::kAddressNotCorrect);
    Check(object_.SetInfo(),
          "set the Email address for the object " + path_ + ".  The targetAddress property could not be saved.",
          advice::kAddressNotCorrect);
  }

  // extensionData: the record first, then every value that is not a record, in their order.
  void PutRecord(const std::string& record) {
    dir::Value value;
    StringToOctetArray(record, value);
    std::vector<dir::Value> values = {value};
    std::vector<dir::Value> stored;
    if (SUCCEEDED(object_.GetEx("extensionData", stored))) {
      for (const dir::Value& v : stored)
        if (!v.text.starts_with(device::kDeviceRecordTag)) values.push_back(v);
    }
    Check(object_.PutEx(dir::PropertyOp::kUpdate, "extensionData", values),
          "put the Extension Data for the object " + path_ + ".  The extensionData property could not be written.",
          advice::kProviderChangeNotReflected);
    Check(object_.SetInfo(),
          "set the Extension Data for the object " + path_ + ".  The extensionData property could not be saved.",
          advice::kProviderChangeNotReflected);
  }

 private:
  void Check(HRESULT hr, const std::string& what, const char* advice) {
    if (FAILED(hr)) report_(static_cast<uint32_t>(hr), kEncountered + what, advice);
  }

  dir::DirectoryObject& object_;
  std::string path_;
  const PropagationReport& report_;
};

// Writes one device: its addresses when `address` is not empty, then its record. False after a report.
bool WriteDeviceData(const std::string& dn, const std::string& record, const std::string& address,
                     const PropagationReport& report) {
  // A relative name holding "/" is bound in its quoted form, so that it is not read as a server name.
  const std::string path = ContainerBindPath(dn);
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(path, object);
  if (FAILED(hr)) {
    report(static_cast<uint32_t>(hr),
           kEncountered + "open the Extension Data for the object " + path + ".  An IADsUser interface could not be obtained.",
           advice::kProviderChangeNotReflected);
    return false;
  }
  DeviceWriter writer(*object, path, report);
  if (!address.empty()) writer.SetAddresses(address);
  writer.PutRecord(record);
  return true;
}

// The new record (and address, after an edit) of a device of the provider; false when the device is
// left as it is.
bool ChangeDevice(const ServiceProviderEntry& provider, ProviderChange change, const std::string& formerName,
                  const FoundDevice& found, const PropagationReport& report, std::string& record,
                  std::string& address) {
  device::DeviceRecord rec;
  if (!device::ParseDeviceRecord(found.record, rec)) return false;
  if (rec.Service != provider.Name && (formerName.empty() || rec.Service != formerName)) return false;
  if (change == ProviderChange::kRemoved) {
    rec.Service = "<None>";
  } else {
    rec.Service = provider.Name;
    devimport::ApplyServiceProvider(provider, rec);
    address = found.prefix + ":" + device::BuildDeviceAddress(device::AddressPartsOfRecord(rec));
  }
  if (device::RecordFieldHoldingSlash(rec) != 0) {
    // A "/" in a carried value would shift every later field of the stored record and address.
    report(static_cast<uint32_t>(E_INVALIDARG),
           kEncountered + "put the Extension Data for the object LDAP://" + found.dn +
               ".  The extensionData property could not be written.",
           advice::kProviderChangeNotReflected);
    return false;
  }
  record = device::BuildDeviceRecord(rec);
  return true;
}

}  // namespace

int PropagateProvider(const ServiceProviderEntry& provider, ProviderChange change, const std::string& addressType,
                      PropagationProgress& progress, const PropagationReport& report, const std::string& formerName) {
  std::string namingContext;
  if (FAILED(GetDefaultNamingContext(namingContext))) return -1;
  progress.Open();
  int written = 0;
  std::unique_ptr<dir::DirectorySearch> search;
  std::unique_ptr<dir::SearchResult> rows;
  std::vector<std::string> attributes = {"objectClass", "distinguishedName", "extensionData"};
  if (change == ProviderChange::kEdited) attributes.push_back("targetAddress");
  if (SUCCEEDED(dir::OpenSearch("LDAP://" + namingContext, search))) {
    search->SetSearchPreferences({dir::SearchScope::kSubtree, 1000});
    if (SUCCEEDED(search->ExecuteSearch(dir::PrefixFilter("targetAddress", addressType + ":"), attributes, rows))) {
      while (rows->GetNextRow() == S_OK) {
        FoundDevice found;
        found.dn = FirstText(*rows, "distinguishedName");
        if (change == ProviderChange::kEdited) found.prefix = AddressPrefixOf(FirstText(*rows, "targetAddress"));
        if (!RecordOf(*rows, found.record)) continue;
        progress.ShowDevice(found.dn);
        std::string record, address;
        if (!ChangeDevice(provider, change, formerName, found, report, record, address)) continue;
        if (WriteDeviceData(found.dn, record, address, report)) ++written;
      }
    }
  }
  progress.Close();
  return written;
}

}  // namespace providers
