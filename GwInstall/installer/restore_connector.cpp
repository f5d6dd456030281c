/*
 * Copies the connector's service entry, registry settings and directory objects into a
 * SavedConnector, and brings them back from it. The capture has to run before the install removes
 * or changes anything. The restore works in a fixed order: service entry, settings, objects, and
 * the start of the service last, when what it runs on is in place. Pieces already in place are
 * left or written again, so a restore that stopped halfway can be repeated.
 */
#include "GwInstall/installer/restore_connector.h"

#include <memory>
#include <tuple>

#include "GwInstall/installer/installer_names.h"
#include "common/directory/naming_context.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/directory/directory.h"
#include "platform/directory/dn.h"

namespace gwinstall {

namespace {

namespace dir = qvnx::directory;
namespace svc = qvnx::service;

// What the install writes into a connector object, what the administration snap-in edits (delivEITs,
// routingList) and the older home of the configuration text (extensionName).
const std::vector<std::string> kConnectorAttributes = {
    "objectClass", "homeMTA",  "deliveryMechanism", "computerName",     "canPreserveDNS", "delivExtContTypes",
    "routingList", "homeMDB",  "adminDisplayName",  "legacyExchangeDN", "heuristics",     "delivEITs",
    "extensionName"};

// The cast shows a failure code, which is negative as an HRESULT, as its plain 32-bit pattern.
std::string Code(HRESULT hr) { return qvnx::base::HexLower(static_cast<uint32_t>(hr)); }

// Compares only the fields listed here; a field added to ServiceConfig must be added to the tie,
// or a difference in it goes unnoticed and the entry is not replaced.
bool SameConfig(const svc::ServiceConfig& a, const svc::ServiceConfig& b) {
  auto fields = [](const svc::ServiceConfig& c) {
    return std::tie(c.service_type, c.start_type, c.error_control, c.binary_path, c.display_name, c.service_start_name,
                    c.dependencies, c.description);
  };
  return fields(a) == fields(b);
}

std::string ObjectPath(const SavedObject& o) {
  return "LDAP://" + o.rdn + "," + dir::DnOfPath(o.container);
}

// A connector object that does not exist is a success that saves nothing; an object that exists
// but cannot be read is an error.
bool CaptureObject(const ExchangeNames& n, SavedConnector& out, std::string& error) {
  const std::string name = ConnectorObjectName(n.server);
  SavedObject saved{ConnectionsContainerPath(n), CnRdn(name), {}};
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(ObjectPath(saved), object);
  if (hr == kNoSuchObject) return true;
  if (SUCCEEDED(hr)) hr = object->GetObjectAttributes(kConnectorAttributes, saved.attributes);
  if (FAILED(hr)) {
    error = "the connector object " + name + " cannot be read (error " + Code(hr) + ")";
    return false;
  }
  // Two sets of names can lead to the same object, for example when the installed and the chosen
  // names agree; it is saved once.
  for (const SavedObject& o : out.objects) {
    if (o.container == saved.container && o.rdn == saved.rdn) return true;
  }
  out.objects.push_back(std::move(saved));
  return true;
}

bool RestoreServiceEntry(const SavedConnector& saved, std::string& error) {
  svc::ServiceConfig now;
  const bool exists = svc::QueryServiceConfig(kService, now) == ERROR_SUCCESS;
  // An entry that already matches is left alone, which spares a running service from being deleted
  // and made again.
  if (exists && saved.service && SameConfig(now, saved.config)) return true;
  if (exists) {
    if (uint32_t rc = svc::DeleteService(kService); rc != ERROR_SUCCESS) {
      error = "the service entry made by the failed install could not be deleted (error " + std::to_string(rc) + ")";
      return false;
    }
  }
  // No service existed at the capture, so deleting the new entry was all there was to do.
  if (!saved.service) return true;
  if (uint32_t rc = svc::CreateService(kService, saved.config); rc != ERROR_SUCCESS) {
    error = "the service entry could not be made again (error " + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

// Runs even when no service entry was saved, because the capture also keeps settings that stood
// without one.
bool RestoreSettings(const SavedConnector& saved, std::string& error) {
  const auto all = [](const std::string&, const std::string&) { return false; };
  const uint32_t rc = WriteServiceSettings(saved.settings, all);
  if (rc == ERROR_SUCCESS) return true;
  error = "the settings under the service's registry key could not be written (error " + std::to_string(rc) + ")";
  return false;
}

bool RestoreObject(const SavedObject& o, std::string& error) {
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(ObjectPath(o), object);
  if (SUCCEEDED(hr)) return true;  // never removed, or put back already
  // `object` now becomes the container, in which the missing object is created. Any other error
  // skips both steps and reaches the message below with its own code.
  if (hr == kNoSuchObject) hr = dir::OpenObject(o.container, object);
  if (SUCCEEDED(hr)) hr = object->CreateDSObject(o.rdn, o.attributes, nullptr);
  if (SUCCEEDED(hr)) return true;
  // Drops the leading "CN=", so the rdn must begin with those three characters.
  error = "the connector object " + o.rdn.substr(3) + " could not be put back into the directory (error " + Code(hr) + ")";
  return false;
}

}  // namespace

// Clears `out` first; after a false return it may be partly filled and is no basis for a restore.
bool CaptureConnector(const std::vector<ExchangeNames>& names, SavedConnector& out, std::string& error) {
  out = SavedConnector{};
  out.service = svc::QueryServiceConfig(kService, out.config) == ERROR_SUCCESS;
  if (out.service) {
    svc::ServiceStatus status;
    // Any state but stopped counts as running, so a service caught while starting is started again
    // by the restore.
    out.running = svc::QueryServiceStatus(kService, status) == ERROR_SUCCESS && status.current_state != svc::SERVICE_STOPPED;
  }
  // Settings made before the first install (a key without a service entry) are kept as well.
  if (ReadServiceSettings(out.settings) != ERROR_SUCCESS) {
    error = "the settings under the service's registry key cannot be read";
    return false;
  }
  std::string root;
  if (HRESULT hr = GetConfigurationNamingContext(root); FAILED(hr)) {
    error = "the directory cannot be read (error " + Code(hr) + ")";
    return false;
  }
  // Each entry is copied because the root is filled in here; the caller's names come without it.
  for (ExchangeNames n : names) {
    n.root = root;
    if (!CaptureObject(n, out, error)) return false;
  }
  return true;
}

bool RestoreConnector(const SavedConnector& saved, std::string& error) {
  if (!RestoreServiceEntry(saved, error) || !RestoreSettings(saved, error)) return false;
  for (const SavedObject& o : saved.objects) {
    if (!RestoreObject(o, error)) return false;
  }
  svc::ServiceStatus status;
  // The status is read afresh: a service whose entry was left alone may still be running and needs
  // no start.
  if (saved.running && svc::QueryServiceStatus(kService, status) == ERROR_SUCCESS &&
      status.current_state == svc::SERVICE_STOPPED) {
    if (uint32_t rc = svc::StartService(kService); rc != ERROR_SUCCESS) {
      error = "the service " + std::string(kService) + " did not start again (error " + std::to_string(rc) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace gwinstall
