/*
 * Holds the service provider list of one server and runs the add, edit and remove actions on it.
 * Read loads the list from the server's services data file and sets readOk_, which guards the
 * actions and the writes, so a list that failed to load does not overwrite the file. The actions
 * change the list in memory; Apply, or a change of server seen by Activate, writes it out. Edits
 * and removals also go to the directory's devices at once, without waiting for Apply.
 */
#include "QVNXAdmin/providers/service_providers_logic.h"

#include <algorithm>

#include "common/errors/error_text.h"
#include "platform/base/strings.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"

namespace providers {

namespace {

constexpr const char* kCaption = "Quorvane/ex Administrator";
constexpr const char* kReadAdvice = "As a result of this error, the service provider list will be unavailable for editing.";
constexpr const char* kWriteAdvice =
    "As a result of this error, the changes that have been made to the service provider list will not be saved.";

// Has the signature of PropagationReport, so Propagate passes it on as the report for failures on
// single devices.
void Warn(uint32_t code, const std::string& message, const char* advice) {
  QvnxMessageBox(kCaption, ComposeDirectoryError(code, message, advice).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

ServiceProvidersLogic::ServiceProvidersLogic(const std::string& serverName, const std::string& addressType,
                                             ServiceProvidersSite& site)
    : serverName_(serverName), addressType_(addressType), site_(site) {}

void ServiceProvidersLogic::Read() {
  list_.SetServer(serverName_);
  uint32_t rc = list_.ReadServiceFile();
  readOk_ = rc == 0;
  if (!readOk_) Warn(rc, "Unable to read the services data file from " + list_.GetPath() + ".", kReadAdvice);
  // Set even when the read failed, so that Activate does not try again and repeat the warning
  // until the server name changes.
  lastServer_ = serverName_;
}

void ServiceProvidersLogic::Initialize() { Read(); }

void ServiceProvidersLogic::Activate() {
  if (serverName_ == lastServer_) return;
  // Has to come before Read: until then list_ still points to the former server, whose entries
  // these are.
  if (readOk_) list_.WriteServiceFile();
  list_.RemoveAll();
  Read();
}

// Sorts pointers, not the entries, so the list keeps its own order. Names that differ only in case
// stay in list order.
std::vector<ServiceProviderEntry*> ServiceProvidersLogic::Items() const {
  std::vector<ServiceProviderEntry*> items;
  for (size_t i = 0; i < list_.GetCount(); ++i) items.push_back(list_.GetAt(i));
  std::stable_sort(items.begin(), items.end(), [](const ServiceProviderEntry* a, const ServiceProviderEntry* b) {
    return qvnx::base::CompareNoCase(a->Name, b->Name) < 0;
  });
  return items;
}

bool ServiceProvidersLogic::Add() {
  if (!readOk_) return false;
  ServiceProviderEntry* entry = list_.AddNewEntry();
  if (entry == nullptr) return false;  // every id is in use
  // The entry is already in the list while the dialog edits it, so a cancelled dialog has to take
  // it out again.
  if (site_.RunProviderDialog(*entry)) return true;
  list_.RemoveEntry(entry);
  return false;
}

bool ServiceProvidersLogic::Edit(ServiceProviderEntry* entry) {
  if (!readOk_ || entry == nullptr) return false;
  // Copied first because the dialog changes the entry in place. After a rename from "A" to "B",
  // this copy is all that still finds the devices that name "A".
  std::string formerName = entry->Name;
  if (!site_.RunProviderDialog(*entry)) return false;
  // A device names its provider by name: after a rename its devices are those of either name, as
  // long as no other provider of the list goes by the former one.
  if (formerName == entry->Name || list_.FindByName(formerName) != nullptr) formerName.clear();
  Propagate(*entry, ProviderChange::kEdited, formerName);
  return true;
}

bool ServiceProvidersLogic::Remove(ServiceProviderEntry* entry) {
  if (!readOk_ || entry == nullptr) return false;
  const std::string question = "Are you sure you want to delete \"" + entry->Name + "\" from the list?";
  if (QvnxMessageBox("Delete Service", question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  // Must run before RemoveEntry, as it still reads the entry's name.
  Propagate(*entry, ProviderChange::kRemoved);
  list_.RemoveEntry(entry);
  return true;
}

void ServiceProvidersLogic::Apply() {
  if (readOk_) {
    uint32_t rc = list_.WriteServiceFile();
    if (rc != 0) Warn(rc, "Unable to write the services data file to " + list_.GetPath() + ".", kWriteAdvice);
  }
  site_.CancelToClose();
}

void ServiceProvidersLogic::Propagate(const ServiceProviderEntry& entry, ProviderChange change,
                                      const std::string& formerName) {
  // Zero devices written also counts as a completed pass; only -1, where nothing was done, leaves
  // the Cancel button as it is.
  if (PropagateProvider(entry, change, addressType_, site_.Progress(), Warn, formerName) >= 0) site_.CancelToClose();
}

}  // namespace providers
