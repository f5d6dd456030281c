#pragma once
// The service provider dialog ("Service Properties") without widgets: the provider's name, service type
// and ordered access list, edited on a copy and written into the ServiceProviderEntry only by Accept
// (OK). The Qt dialog (widgets/provider_dialog.h) shows this state and forwards the user's actions.
//
// One model per modal run, on the console's thread. The entry belongs to the caller's CServiceList and
// must outlive the model.

#include <string>
#include <vector>

#include "common/access_ui/access_dialog_host.h"
#include "common/services/service_provider_entry.h"

namespace access_ui {

// Control ids and texts of the dialog (template 158).
namespace provider_dialog {
inline constexpr int kTemplate = 158;
inline constexpr const char* kCaption = "Service Properties";
inline constexpr int kName = 1112;
inline constexpr int kAlphanumeric = 1056;
inline constexpr int kNumeric = 1057;
inline constexpr int kAccessList = 1153;
inline constexpr int kUp = 1055;
inline constexpr int kDown = 1058;
inline constexpr int kAdd = 1021;
inline constexpr int kDelete = 1022;
inline constexpr int kHelp = 1136;
inline constexpr const char* kHelpTopic =
    "QuorvaneEX.chm::Service Properties (Service Providers Tab-Connector Properties).htm";
}  // namespace provider_dialog

// The access list of a provider as the dialog edits it: a list in protocol form is split at every ";"
// (empty pieces kept); an older plain phone number becomes one DTMF entry (numeric provider,
// ServiceType "0") or one TAP entry without its own maximum length (any other) made of the provider's
// carried values; an empty text gives no entry.
std::vector<std::string> LoadProviderAccessList(const ServiceProviderEntry& entry);

class ProviderDialogModel {
 public:
  // Service types as the radio pair holds them.
  static constexpr int kAlphanumericType = 0;
  static constexpr int kNumericType = 1;
  static constexpr int kNoType = -1;

  ProviderDialogModel(ServiceProviderEntry& entry, AccessDialogHost& host);

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int ServiceType() const { return service_type_; }
  void SetServiceType(int type) { service_type_ = type; }

  bool NameEnabled() const { return entry_.Id != 0; }
  bool AlphanumericEnabled() const { return entry_.Id != 0; }
  // OK is available for a named provider that may be edited (an id below 0 is look-only).
  bool OkEnabled() const { return entry_.Id >= 0 && !name_.empty(); }

  // The access entries in order, and as the list box shows them (secrets written empty).
  const std::vector<std::string>& Entries() const { return entries_; }
  std::vector<std::string> DisplayItems() const;
  int Selection() const { return selection_; }
  void Select(int index);
  // Delete, Up and Down are available exactly while an item is selected.
  bool ItemButtonsEnabled() const { return selection_ >= 0; }

  // Add: the protocol selection (alphanumeric when that radio is chosen, else numeric), then the
  // protocol's dialog with its defaults; after OK in both the entry is appended and selected.
  void Add();
  // Edit (double-click): the dialog chosen by the entry's beginning, filled from the entry (the
  // provider's default maximum length for an entry without its own); after OK the text is replaced.
  // An entry of 5 characters or fewer, or of another beginning, opens nothing.
  void Edit(int index);
  // Delete: asks "Are you sure you want to delete the selected address?"; on Yes removes the entry.
  void Delete();
  // Exchange the selected entry with the one before / after it; the selection follows it.
  void MoveUp();
  void MoveDown();

  // OK: writes the access list (joined by ";"), the name ("/" written as a blank), the service type
  // ("0" numeric, "1" otherwise) and the default maximum length into the entry. False, with the entry
  // untouched, while OK is not available.
  bool Accept();

 private:
  void Move(int by);

  ServiceProviderEntry& entry_;
  AccessDialogHost& host_;
  std::string name_;
  int service_type_ = kAlphanumericType;
  std::string default_max_length_;
  std::vector<std::string> entries_;
  int selection_ = -1;
};

}  // namespace access_ui
