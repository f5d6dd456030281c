#pragma once
// The Service Providers page without widgets: the provider list of Services.dat on the share of the
// connector's server, read when the page is first shown and again when it becomes active after the
// General page changed the server; Add, Edit (double-click) and Remove with the provider dialog; the
// propagation of every edit and removal into the device contacts; the write of the file when the sheet
// applies. Failures are shown in boxes captioned "Quorvane/ex Administrator" (QvnxMessageBox).
//
// Editing is available only while the last read succeeded; after a failed read nothing is written.
// One object per page, on the console's thread.

#include <string>
#include <vector>

#include "QVNXAdmin/providers/provider_propagation.h"
#include "common/services/service_list.h"

namespace providers {

// Control ids and texts of the page (template 12).
namespace service_page {
inline constexpr int kTemplate = 12;
inline constexpr const char* kTitle = "Service Providers";
inline constexpr int kList = 1020;
inline constexpr int kAdd = 1021;
inline constexpr int kRemove = 1022;
inline constexpr const char* kHelpTopic = "QuorvaneEX.chm::Service Providers Tab (Connector Properties).htm";
}  // namespace service_page

// What the logic asks of the page that shows it.
class ServiceProvidersSite {
 public:
  virtual ~ServiceProvidersSite() = default;
  // Runs the provider dialog modally on `entry`; true after OK (the entry then rewritten).
  virtual bool RunProviderDialog(ServiceProviderEntry& entry) = 0;
  // The progress window of a propagation.
  virtual PropagationProgress& Progress() = 0;
  // Turns the sheet's Cancel button into Close.
  virtual void CancelToClose() = 0;
};

class ServiceProvidersLogic {
 public:
  // `serverName` and `addressType` are the node's members (the General page may change the server
  // while the sheet is open); both must outlive the logic.
  ServiceProvidersLogic(const std::string& serverName, const std::string& addressType, ServiceProvidersSite& site);

  // Dialog initialisation: reads the file of the node's server.
  void Initialize();
  // Activation: when the server changed since the last read, writes the list to the old server's
  // file (after a successful read; its result is not reported) and reads the new server's file.
  void Activate();

  bool Editable() const { return readOk_; }
  // The entries as the sorted list box shows them (by name, without regard to case).
  std::vector<ServiceProviderEntry*> Items() const;

  // Add: a new entry (next free id, alphanumeric) edited in the provider dialog; Cancel removes it
  // again. No device is touched. True when the list gained the entry.
  bool Add();
  // Edit: the provider dialog on `entry`; after OK the edit is carried into its devices, those that
  // name it by its former name too when the edit renamed it (unless another provider of the list still
  // has that name). True after OK.
  bool Edit(ServiceProviderEntry* entry);
  // Remove: asks, then carries the removal into the devices and removes the entry. True when removed.
  bool Remove(ServiceProviderEntry* entry);
  // Apply: writes the list (after a successful read), then turns Cancel into Close.
  void Apply();

  CServiceList& List() { return list_; }

 private:
  void Read();
  void Propagate(const ServiceProviderEntry& entry, ProviderChange change, const std::string& formerName = "");

  const std::string& serverName_;
  const std::string& addressType_;
  ServiceProvidersSite& site_;
  CServiceList list_;
  std::string lastServer_;
  bool readOk_ = false;
};

}  // namespace providers
