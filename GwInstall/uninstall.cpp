// UninstInitialize: asks what to remove, removes the service and the connector object, deletes the
// connector's data files and, on request, the address type with its template files and the device
// contacts of that type.

#include "GwInstall/uninstall.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "GwInstall/gateway_object.h"
#include "GwInstall/gwinstall.h"
#include "GwInstall/root_paths.h"
#include "GwInstall/setup_common.h"
#include "common/config/address_space_entry.h"
#include "platform/base/strings.h"
#include "platform/directory/directory.h"
#include "platform/directory/dn.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"

namespace gwinstall {

namespace fs = std::filesystem;
namespace dir = qvnx::directory;

namespace {

constexpr size_t kPathSize = 500;
const char kCaption[] = "Uninstall Quorvane/ex";

struct UninstallInputs {
  std::string home_dsa, organization, admin_group, routing_group, image_path;
};

UninstallInputs ReadInputs() {
  UninstallInputs in;
  const std::pair<const char*, std::string*> values[] = {{"HomeDSA", &in.home_dsa},
                                                         {"ExchangeOrganization", &in.organization},
                                                         {"ExchangeAdminGroup", &in.admin_group},
                                                         {"ExchangeRoutingGroup", &in.routing_group}};
  // A value that cannot be read counts as empty.
  for (const auto& [name, out] : values) (void)ReadServiceParameter(kServiceName, name, qvnx::registry::REG_SZ, *out);
  (void)ReadServiceParameter(kServiceName, "ImagePath", qvnx::registry::REG_EXPAND_SZ, in.image_path);
  return in;
}

std::string LocalPath(const std::string& path, bool* converted = nullptr) {
  char out[kPathSize];
  int ok = ConvertUNCToLocalPath(path.c_str(), out);
  if (converted) *converted = ok != 0;
  return out;
}

// The program's directory from ImagePath (the quoted program path as the service database stores it).
std::string ProgramDirectoryOf(const std::string& image_path) {
  std::string program;
  std::vector<std::string> args;
  if (!qvnx::service::SplitImagePath(image_path, program, args)) return "";
  return LocalPath(fs::path(program).parent_path().string());
}

void RemoveFile(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);  // missing or busy files are passed over
}

void DeleteProgramFiles(const std::string& directory) {
  if (!IsBelowStateRoot(directory)) return;
  std::error_code ec;
  std::vector<fs::path> logs;
  for (auto it = fs::directory_iterator(directory, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".log") logs.push_back(it->path());
  }
  for (const fs::path& log : logs) RemoveFile(log);
  for (const char* name : {"MessageID.dat", "qvnxgateway", "Modems.dat"}) RemoveFile(fs::path(directory) / name);
}

void DeleteTemplateFiles(const std::string& type_directory) {
  if (!IsBelowStateRoot(type_directory)) return;
  fs::path templates = fs::path(type_directory) / "i386";
  for (const char* name : {"PageADT.blt", "PageADT.hlp", "PageADT.oel"}) RemoveFile(templates / name);
  std::error_code ec;
  fs::remove(templates, ec);       // only when empty
  fs::remove(type_directory, ec);  // only when empty
}

bool GetObjectParentAndName(const std::string& dn, std::string& parent, std::string& rdn) {
  std::unique_ptr<dir::DirectoryObject> object;
  dir::ObjectInfo info;
  if (FAILED(dir::OpenObject(dir::AdsPathOf(dn), object)) || FAILED(object->GetObjectInformation(info))) return false;
  parent = dir::DnOfPath(info.parent_path);
  rdn = info.rdn;
  return true;
}

bool DeleteDirectoryObject(const std::string& rdn, const std::string& parent) {
  std::unique_ptr<dir::DirectoryObject> container;
  return SUCCEEDED(dir::OpenObject(dir::AdsPathOf(parent), container)) && SUCCEEDED(container->DeleteDSObject(rdn));
}

bool HasText(const std::vector<dir::Value>& values, std::string_view want) {
  for (const dir::Value& v : values) {
    if (qvnx::base::EqualsNoCase(v.text, want)) return true;
  }
  return false;
}

// The row is a contact with extensionName "QVNX", as the device import checks before it deletes.
bool IsDeviceContactRow(dir::SearchResult& row) {
  std::vector<dir::Value> classes, extension;
  return row.GetColumn("objectClass", classes) == S_OK && HasText(classes, "contact") &&
         row.GetColumn("extensionName", extension) == S_OK && HasText(extension, "QVNX");
}

// What the answers to the questions remove besides the connector.
struct Choices {
  bool remove_type = false;
  bool remove_devices = false;
};
Reply Ask(const std::string& text) { return AskYesNoCancel(kCaption, text); }

// The questions; false when one of them was cancelled.
bool AskQuestions(const UninstallInputs& in, const std::string& type, Choices& out) {
  Reply other = Ask("Is Quorvane/ex installed on any servers other than " + in.home_dsa + " in the site " +
                    in.organization + "?");
  if (other == Reply::kCancel) return false;
  // Without a known address type (no connector object) nothing of a type could be removed: the
  // questions about it are not asked.
  if (type.empty()) return true;
  Reply remove = other == Reply::kYes
                     ? Ask("The connector on this server processes pages for the " + type +
                           " address type.  Do you want to remove this address type?  Do not remove the address type "
                           "if a Quorvane/ex connector on another server processes messages for this same address "
                           "type.")
                     : Ask("Do you want to remove all text message devices and the " + type + " address type?");
  if (remove == Reply::kCancel) return false;
  if (remove != Reply::kYes) return true;
  Reply sure = Ask("Are you sure?  This is an unrecoverable operation.  Once deleted, you will not be able to restore "
                   "your devices.");
  if (sure == Reply::kCancel) return false;
  out.remove_type = sure == Reply::kYes;
  out.remove_devices = out.remove_type && other != Reply::kYes;
  return true;
}

}  // namespace

bool GetGatewayAddressType(const std::string& organization, const std::string& admin_group,
                           const std::string& routing_group, const std::string& name, std::string& type) {
  LoadGatewaySettings({"", organization, admin_group, routing_group, ""}, name);
  const std::vector<std::string>& list = SavedSettings().address_list;
  if (list.empty()) return false;
  config::AddressSpaceEntry entry = config::ParseAddressSpaceEntry(list.back());
  if (entry.type.empty()) return false;
  type = std::move(entry.type);
  return true;
}

void DeleteDeviceContacts(const std::string& address_type) {
  std::string root;
  if (FAILED(GetRootDomainName(root))) return;
  std::unique_ptr<dir::DirectorySearch> search;
  if (FAILED(dir::OpenSearch("LDAP://" + root, search))) return;
  search->SetSearchPreferences({dir::SearchScope::kSubtree, 1000});
  std::unique_ptr<dir::SearchResult> rows;
  // Only device contacts (contacts the device tools made, extensionName "QVNX"): a user or any other
  // object with an address of the type is the administrator's and stays.
  if (FAILED(search->ExecuteSearch(DeviceContactsFilter(address_type),
                                   {"objectClass", "targetAddress", "distinguishedName", "extensionName"}, rows))) {
    return;
  }
  std::vector<std::string> doomed;  // deleted after the search, so the paged search is not disturbed
  while (rows->GetNextRow() == S_OK) {
    std::vector<dir::Value> target, dn;
    if (rows->GetColumn("targetAddress", target) != S_OK || target.empty()) continue;
    const std::string& value = target.front().text;
    if (value.size() <= address_type.size() || value.compare(0, address_type.size(), address_type) != 0) continue;
    if (!IsDeviceContactRow(*rows)) continue;
    if (rows->GetColumn("distinguishedName", dn) == S_OK && !dn.empty()) doomed.push_back(dn.front().text);
  }
  rows.reset();
  for (const std::string& dn : doomed) {
    std::string parent, rdn;
    if (GetObjectParentAndName(dn, parent, rdn)) DeleteDirectoryObject(rdn, parent);
  }
}

}  // namespace gwinstall

using namespace gwinstall;

extern "C" int UninstInitialize(void*) {
  MapiScope mapi;
  const UninstallInputs in = ReadInputs();
  const std::string program_directory = ProgramDirectoryOf(in.image_path);
  const std::string name = kServiceName + in.home_dsa;
  std::string type;
  GetGatewayAddressType(in.organization, in.admin_group, in.routing_group, name, type);
  bool converted = false;
  const std::string address_root = LocalPath("\\\\" + in.home_dsa + "\\address", &converted);
  const std::string type_directory = converted ? address_root + "/" + type : "";

  Choices choices;
  if (!AskQuestions(in, type, choices)) return -1;
  RemoveService(in.home_dsa.c_str(), kServiceName, in.organization.c_str(), in.admin_group.c_str(),
                in.routing_group.c_str());
  DeleteProgramFiles(program_directory);
  if (choices.remove_type) {
    RemoveAddressType(in.home_dsa.c_str(), in.organization.c_str(), type.c_str());
    if (!type.empty()) DeleteTemplateFiles(type_directory);
  }
  if (choices.remove_devices && !type.empty()) DeleteDeviceContacts(type);
  return 0;
}
