/*
 * Creates, looks up and deletes one template object below an organisation's template container,
 * and exports two C entry points that installers call. The operations first get the root domain
 * name, then build a directory path from it and open an object there, so a failure of either step
 * is returned before anything is changed. The exports turn C strings into std::string, hold a
 * MapiScope for the whole call, and hand the operation to RetryStep, whose yes or no becomes 1 or
 * 0. Creation and removal meet through the name: both use the address type as the object's
 * relative name.
 */
#include "GwInstall/address_template.h"

#include <memory>
#include <vector>

#include "GwInstall/directory_names.h"
#include "GwInstall/gwinstall.h"
#include "GwInstall/setup_common.h"
#include "platform/base/files.h"
#include "platform/directory/directory.h"

namespace gwinstall {

namespace dir = qvnx::directory;

namespace {

// The whole file, or nothing when it is not given or does not open.
std::optional<std::string> ReadFile(const std::optional<std::string>& path) {
  // An unset path, an empty path and a failed read give the same nullopt. A file that opens but
  // has no bytes gives an empty string instead, and callers can tell the two apart.
  std::string bytes;
  if (!path || path->empty() || !qvnx::base::ReadWholeFile(*path, bytes)) return std::nullopt;
  return bytes;
}

// The braces build a single-valued attribute; bytes are moved, so a large file is not copied on
// the way in.
dir::Attribute Octets(const char* name, std::string bytes) { return {name, {dir::Value::Octets(std::move(bytes))}}; }
dir::Attribute Text(const char* name, std::string text) { return {name, {dir::Value::String(std::move(text))}}; }

// Callers of the C exports may pass null, which std::string cannot be built from; null is read as
// "".
std::string Arg(const char* s) { return s ? s : ""; }

}  // namespace

HRESULT CreateAddressTemplate(const std::string& organization, const std::string& display_name,
                              const std::string& relative_name, const std::string& address_type,
                              const AddressTemplateFiles& files, const std::string& locale) {
  std::string root;
  HRESULT hr = GetRootDomainName(root);
  if (FAILED(hr)) return hr;
  // The syntax and display table are sent even when their files cannot be read, then with an empty
  // value. The optional files below are left out in that case.
  std::vector<dir::Attribute> attributes = {
      Text("objectClass", "addressTemplate"),
      Octets("addressSyntax", ReadFile(files.syntax).value_or("")),
      Octets("addressEntryDisplayTable", ReadFile(files.display_table).value_or("")),
      Text("displayName", display_name),
      Text("addressType", address_type),
      Text("extensionName", "QVNX"),
  };
  // The table holds pointers to the caller's optionals, so no path is copied; it is used only
  // while files is alive.
  const std::pair<const char*, const std::optional<std::string>*> optional_files[] = {
      {"helpData16", &files.help16},
      {"helpData32", &files.help32},
      {"perMsgDialogDisplayTable", &files.per_message_dialog},
      {"perRecipDialogDisplayTable", &files.per_recipient_dialog},
  };
  // An attribute is added just when its file was read. An empty file still adds one, with an empty
  // value.
  for (const auto& [attribute, file] : optional_files) {
    if (auto bytes = ReadFile(*file)) attributes.push_back(Octets(attribute, std::move(*bytes)));
  }
  // This is the bare name as text. It does not depend on whether the help32 file was read.
  if (files.help_file_name) attributes.push_back(Text("helpFileName", *files.help_file_name));
  std::unique_ptr<dir::DirectoryObject> container;
  hr = dir::OpenObject(TemplateContainerPath(root, organization, locale), container);
  if (FAILED(hr)) return hr;
  // The container names the object by relative_name, while address_type is merely an attribute.
  // The lookup and the delete search by address type, so the two must be equal for them to find
  // this object; InstallAddressType passes the same string for both.
  return container->CreateDSObject(CnRdn(relative_name), attributes, nullptr);
}

HRESULT AddressTemplateExists(const std::string& organization, const std::string& address_type) {
  std::string root;
  HRESULT hr = GetRootDomainName(root);
  if (FAILED(hr)) return hr;
  // The object is opened for the result code alone and released on return.
  std::unique_ptr<dir::DirectoryObject> object;
  return dir::OpenObject(AddressTemplatePath(root, organization, kTemplateLocale, address_type), object);
}

HRESULT DeleteAddressTemplate(const std::string& organization, const std::string& address_type) {
  std::string root;
  HRESULT hr = GetRootDomainName(root);
  if (FAILED(hr)) return hr;
  std::unique_ptr<dir::DirectoryObject> container;
  hr = dir::OpenObject(TemplateContainerPath(root, organization, kTemplateLocale), container);
  // The delete goes through the parent container, which takes the child's relative name and not
  // its full path.
  return FAILED(hr) ? hr : container->DeleteDSObject(CnRdn(address_type));
}

}  // namespace gwinstall

using namespace gwinstall;

extern "C" {

// The first argument is ignored. Null texts become empty, so a null directory gives "/PageADT.oel"
// as the syntax path.
int InstallAddressType(const char*, const char* organization_c, const char* address_type_c,
                       const char* directory_c) {
  const std::string organization = Arg(organization_c), address_type = Arg(address_type_c);
  const std::string directory = Arg(directory_c);
  AddressTemplateFiles files;
  // With directory "/tmp/page" the syntax is read from "/tmp/page/PageADT.oel". help16 and the two
  // dialog tables stay unset, so the object gets no such attributes.
  files.syntax = directory + "/PageADT.oel";
  files.display_table = directory + "/PageADT.blt";
  files.help32 = directory + "/PageADT.hlp";
  files.help_file_name = "PageADT.hlp";
  // Declared before RetryStep so that it lives through every attempt.
  MapiScope mapi;
  const std::string display_name = "Page Address " + address_type;
  // The files are read inside the step, so a repeated attempt picks up files that were put in
  // place meanwhile. Capturing by reference works because the locals outlive the RetryStep call.
  return RetryStep([&] { return CreateAddressTemplate(organization, display_name, address_type, address_type, files,
                                                      kTemplateLocale); },
                   [](HRESULT hr) { return WithCode("Unable to install the address template.  Error code  %lx was received.", hr); },
                   kSetupWarning, Icon::kInformation)
             ? 1
             : 0;
}

int RemoveAddressType(const char*, const char* organization_c, const char* address_type_c) {
  const std::string organization = Arg(organization_c), address_type = Arg(address_type_c);
  MapiScope mapi;
  // With no template to open, the call reports success without a delete, so removing the same type
  // twice gives 1 both times.
  if (FAILED(AddressTemplateExists(organization, address_type))) return 1;
  return RetryStep([&] { return DeleteAddressTemplate(organization, address_type); },
                   [](HRESULT hr) { return WithCode("Unable to remove the address template.  Error code %lx was received.", hr); },
                   kSetupWarning, Icon::kInformation)
             ? 1
             : 0;
}

}
