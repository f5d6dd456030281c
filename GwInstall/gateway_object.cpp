/*
 * Manages the connector's directory object: tests for it, deletes it, saves its settings and
 * creates it again. The operations take the names by value, fill in the root domain name on their
 * own copy and then open the object or its Connections container. LoadGatewaySettings puts the old
 * configuration text and address list into a process-wide store; it must run before the old object
 * is deleted, because afterwards nothing is left to read. Creation looks up the server's mailbox
 * stores first, since the new object must name one of them.
 */
#include "GwInstall/gateway_object.h"

#include <cctype>
#include <memory>
#include <optional>

#include "GwInstall/directory_search.h"
#include "GwInstall/setup_common.h"
#include "common/config/address_space_entry.h"
#include "common/config/connector_config.h"
#include "platform/directory/directory.h"

namespace gwinstall {

namespace dir = qvnx::directory;

namespace {

// Changes the caller's n; names built from n before this call would end in an empty root.
[[nodiscard]] HRESULT WithRoot(ExchangeNames& n) { return GetRootDomainName(n.root); }

// On success n.root is filled too, and CreateGatewayObject relies on that for the names it builds
// afterwards.
[[nodiscard]] HRESULT OpenConnections(ExchangeNames& n, std::unique_ptr<dir::DirectoryObject>& out) {
  HRESULT hr = WithRoot(n);
  return FAILED(hr) ? hr : dir::OpenObject(ConnectionsContainerPath(n), out);
}

// The texts of one name search of the server's stores: its diagnostics, its failure box and its filter.
struct StoreSearch {
  // The first, third, fourth and last texts label diagnostics; failure is shown to the user and
  // filter goes to the directory.
  const char* path_label;
  const char* failure;
  const char* executing;
  const char* in_progress;
  const char* filter;
  const char* found;
};

constexpr StoreSearch kStorageGroupSearch{"LDAP Path for Storage Group Enum", "Error executing storage group search.",
                                          "Executing Storage Group Search", "Storage Group Search in Progress",
                                          "(objectClass=msExchStorageGroup)", "Found Storage Group"};
constexpr StoreSearch kMailboxStoreSearch{"LDAP Path for Mailbox Store Enum", "Error executing mailbox store search.",
                                          "Executing Store Search", "Store Search in Progress",
                                          "(objectClass=msExchPrivateMDB)", "Found Store"};

// The names below `path` that the search finds; a path that cannot be bound shows the failure box.
[[nodiscard]] HRESULT FindStoreNames(const std::string& path, const StoreSearch& s, std::vector<std::string>& names) {
  Diagnostic(s.path_label, path);
  // Opened just to learn whether the path can be bound, which decides on the box. SearchNames
  // binds the path again for itself, and a failure there is returned without a box.
  std::unique_ptr<dir::DirectorySearch> probe;
  HRESULT hr = dir::OpenSearch(path, probe);
  if (FAILED(hr)) {
    ShowBox(kSetupError, s.failure, Icon::kWarning);
    return hr;
  }
  Diagnostic(s.executing, path);
  Diagnostic(s.in_progress, path);
  hr = SearchNames(path, s.filter, names);
  for (const std::string& name : names) Diagnostic(s.found, name);
  return hr;
}

// The storage groups of the server (names), and the bind failure box.
[[nodiscard]] HRESULT FindStorageGroups(const ExchangeNames& n, std::vector<std::string>& groups) {
  return FindStoreNames(InformationStorePath(n), kStorageGroupSearch, groups);
}

[[nodiscard]] HRESULT FindMailboxStores(const ExchangeNames& n, const std::string& group, std::vector<std::string>& stores) {
  return FindStoreNames(StorageGroupPath(n, group), kMailboxStoreSearch, stores);
}

// Makes a single-valued attribute; routingList, which can hold several values, is built
// separately.
dir::Attribute One(const char* name, dir::Value value) { return {name, {std::move(value)}}; }

}  // namespace

SavedGatewaySettings& SavedSettings() {
  // Made on first use and kept until the process ends. Callers get a reference, so changes made
  // through it are seen by later calls.
  static SavedGatewaySettings saved;
  return saved;
}

HRESULT GatewayObjectExists(ExchangeNames n, const std::string& name) {
  HRESULT hr = WithRoot(n);
  if (FAILED(hr)) return hr;
  std::unique_ptr<dir::DirectoryObject> object;
  // The object is dropped at once; the result of opening it is the answer.
  return dir::OpenObject(GatewayObjectPath(n, name), object);
}

HRESULT DeleteGatewayObject(ExchangeNames n, const std::string& name) {
  std::unique_ptr<dir::DirectoryObject> container;
  HRESULT hr = OpenConnections(n, container);
  return FAILED(hr) ? hr : container->DeleteDSObject(CnRdn(name));
}

bool LoadGatewaySettings(ExchangeNames n, const std::string& name) {
  if (FAILED(WithRoot(n))) return false;
  std::unique_ptr<dir::DirectoryObject> object;
  if (FAILED(dir::OpenObject(GatewayObjectPath(n, name), object))) return false;
  // Asks for the needed attributes by name before the GetEx calls below read them.
  if (FAILED(object->GetInfoEx({"extensionName", "routingList", "delivEITs"}))) return false;
  SavedGatewaySettings& saved = SavedSettings();
  // Only a text that delivEITs carries (6.0 to 10.0) goes into a new object; an older extensionName text
  // is not carried (config::SelectConfigText without extensionName).
  std::vector<dir::Value> eits;
  // This alone decides the return value; a missing routingList does not make the load fail.
  bool read = SUCCEEDED(object->GetEx("delivEITs", eits));
  std::vector<std::string> texts;
  for (const dir::Value& v : eits) texts.push_back(v.text);
  std::string text = config::SelectConfigText(std::nullopt, texts);
  // Without a usable text the saved one stays as it was, so an empty text never replaces a
  // configuration.
  if (!text.empty()) saved.config_text = text;
  // Cleared before reading, so entries of an earlier load do not mix with those of this object.
  saved.address_list.clear();
  std::vector<dir::Value> routing;
  if (SUCCEEDED(object->GetEx("routingList", routing))) {
    for (const dir::Value& v : routing) {
      // Values of other types are passed over, since the list holds texts.
      if (v.type == dir::ValueType::kString) saved.address_list.push_back(v.text);
    }
  }
  return read;
}

std::string RewriteAddressSpaceEntry(const std::string& value, const std::string& address_type) {
  const config::AddressSpaceEntry entry = config::ParseAddressSpaceEntry(value);
  // Without an address part the result is address "*" and cost "1". The type in the old entry is
  // dropped in favour of address_type.
  std::string address = "*", cost = "1";
  if (entry.address) {
    if (!entry.address->empty()) address = *entry.address;
    // The cost's leading digits (0 when it has none); an empty cost is 1.
    if (!entry.cost.empty()) {
      // A cost of "12abc" becomes "12", "007" becomes "7", and "abc" becomes "0".
      size_t digits = 0;
      while (digits < entry.cost.size() && std::isdigit(static_cast<unsigned char>(entry.cost[digits]))) ++digits;
      // Limiting the text to 18 digits keeps stoll within the range of long long, so it cannot
      // throw on a very long cost. Converting to a number and back removes leading zeros.
      cost = digits == 0 ? "0" : std::to_string(std::stoll(entry.cost.substr(0, std::min<size_t>(digits, 18))));
    }
  }
  return config::FormatAddressSpaceEntry(entry.local, address_type, address, cost);
}

std::string BuildDefaultConnectorConfig(const std::string& server, const std::string& program_directory) {
  config::ConnectorConfig c = config::DefaultConnectorConfig(program_directory);
  // The default depends on the program directory alone, so the server name is set before the text
  // is built.
  c.ServerName = server;
  std::string text;
  config::BuildConnectorConfig(c, text);  // cannot fail: the default has no reminder password
  return text;
}

HRESULT FindPrivateStores(ExchangeNames n, std::vector<std::string>& stores) {
  // Emptied before anything can fail, so an early error does not leave old names in the caller's
  // list.
  stores.clear();
  HRESULT hr = WithRoot(n);
  if (FAILED(hr)) return hr;
  std::vector<std::string> groups;
  hr = FindStorageGroups(n, groups);
  if (FAILED(hr)) return hr;
  // A server without storage groups is no error: the result is S_OK with no stores.
  hr = S_OK;
  for (const std::string& group : groups) {
    // A fresh vector for each group, because the search appends; sharing one would list earlier
    // stores again under the wrong group.
    std::vector<std::string> found;
    hr = FindMailboxStores(n, group, found);
    if (FAILED(hr)) continue;
    Diagnostic("Parsing MDB list", "Processing...");
    for (const std::string& store : found) {
      // The store is saved with its group in the name, since two groups may hold stores of the
      // same cn.
      stores.push_back(PrivateStoreName(n, group, store));
      Diagnostic("LDAP Path for an MDB", stores.back());
    }
  }
  return hr;
}

HRESULT CreateGatewayObject(ExchangeNames n, const std::string& display_name, const std::string& name,
                            const std::string& config_text, const std::vector<std::string>& address_list,
                            bool can_preserve_dns) {
  std::vector<std::string> stores;
  // Runs before the container is opened and works on its own copy of n, so n.root is still unset
  // after it.
  HRESULT hr = FindPrivateStores(n, stores);
  if (FAILED(hr)) return hr;
  std::unique_ptr<dir::DirectoryObject> container;
  hr = OpenConnections(n, container);
  if (FAILED(hr)) return hr;
  Diagnostic("LDAP Path for Gateway Install", container->path());
  // The first store found is used; with none, the name is formed from the server's name without
  // checking that such a store exists. This must follow OpenConnections, which supplies the root.
  std::string mdb = stores.empty() ? DefaultStoreName(n) : stores.front();
  Diagnostic("Install Gateway MDB", mdb);
  dir::Attribute routing{"routingList", {}};
  // One value per entry, in the given order; LoadGatewaySettings reads them back as separate
  // texts.
  for (const std::string& entry : address_list) routing.values.push_back(dir::Value::String(entry));
  // The configuration goes into delivEITs, the attribute from which LoadGatewaySettings later
  // recovers it. Changing one side alone would lose the settings on a reinstall.
  std::vector<dir::Attribute> attributes = {
      One("objectClass", dir::Value::String("mailGateway")),
      One("homeMTA", dir::Value::String(MessageTransferAgentName(n))),
      One("deliveryMechanism", dir::Value::Integer(2)),
      One("computerName", dir::Value::String(n.server)),
      One("canPreserveDNS", dir::Value::Boolean(can_preserve_dns)),
      One("delivExtContTypes", dir::Value::Octets(std::string("\x2A\x86\x48\x86\xF7\x14\x05\x01", 8))),
      routing,
      One("homeMDB", dir::Value::String(mdb)),
      One("adminDisplayName", dir::Value::String(display_name)),
      One("legacyExchangeDN", dir::Value::String(LegacyConnectorName(n, name))),
      One("heuristics", dir::Value::Integer(16777216)),
      One("delivEITs", dir::Value::Octets(config_text)),
  };
  return container->CreateDSObject(CnRdn(name), attributes, nullptr);
}

}  // namespace gwinstall
