/*
 * Holds the provider dialog's working copy and runs its actions. The constructor turns the
 * provider's access list into single entry texts; Add, Edit, Delete and the moves change only that
 * copy, and Accept writes it back. Dialogs are reached through the host, and a Cancel there
 * returns before anything is changed. The actions share selection_, which is -1 or a valid index
 * into entries_, and each change to the list has to keep it so.
 */
#include "common/access_ui/provider_dialog_model.h"

#include <algorithm>
#include <utility>

#include "common/device/access_entry.h"
#include "common/device/device_values.h"
#include "platform/base/strings.h"

namespace access_ui {

namespace {

// Only the start of the whole list is tested, with case, so its first entry decides how the rest
// is treated.
bool InProtocolForm(const std::string& list) {
  for (const char* prefix : {"TAP:", "SNPP:", "WCTP:", "SMPP:", "SMTP:", "DTMF:"})
    if (list.starts_with(prefix)) return true;
  return false;
}

}  // namespace

std::vector<std::string> LoadProviderAccessList(const ServiceProviderEntry& entry) {
  const std::string& list = entry.AccessList;
  if (list.empty()) return {};
  if (InProtocolForm(list)) return qvnx::base::Split(list, ';');
  if (entry.ServiceType == "0") {
    // With the list "5551234", pauses 8 and 2 and the separator "*", this gives
    // "DTMF:5551234:8:2:*".
    return {"DTMF:" + list + ":" + entry.DtmfPauseAfterDial + ":" + entry.DtmfPauseAfterPin + ":" +
            entry.DtmfSeparator};
  }
  // Ends after the message count, so ParseAccessEntry finds no maximum length and uses the
  // provider's default.
  return {"TAP:" + list + ":" + entry.CommSettings + ":" + entry.Password + ":" + std::to_string(entry.MaxPages)};
}

ProviderDialogModel::ProviderDialogModel(ServiceProviderEntry& entry, AccessDialogHost& host)
    : entry_(entry), host_(host), entries_(LoadProviderAccessList(entry)) {
  // With id 0 the name starts empty, which keeps OK off, and a length of -1 is left as an empty
  // text.
  if (entry.Id == 0) {
    service_type_ = kNoType;
    if (entry.DefaultMaxLength != -1) default_max_length_ = std::to_string(entry.DefaultMaxLength);
    return;
  }
  name_ = entry.Name;
  service_type_ = entry.ServiceType == "0" ? kNumericType : kAlphanumericType;
  default_max_length_ = std::to_string(entry.DefaultMaxLength);
}

std::vector<std::string> ProviderDialogModel::DisplayItems() const {
  std::vector<std::string> items;
  items.reserve(entries_.size());
  for (const std::string& e : entries_) items.push_back(DisplayAccessEntry(e));
  return items;
}

// Any index outside the list becomes -1, so the other methods need to test only for a negative
// selection.
void ProviderDialogModel::Select(int index) {
  selection_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
}

void ProviderDialogModel::Add() {
  // A provider with no type chosen yet counts as numeric here.
  const int kind = service_type_ == kAlphanumericType ? 1 : 0;
  std::optional<Protocol> protocol = host_.SelectProtocol(kind);
  if (!protocol) return;
  ProtocolForm form = DefaultForm(*protocol);
  if (!host_.EditAccess(form)) return;
  entries_.push_back(BuildAccessEntry(form));
  selection_ = static_cast<int>(entries_.size()) - 1;
}

void ProviderDialogModel::Edit(int index) {
  // Selects first, so the item stays selected even if no dialog opens or the user cancels.
  Select(index);
  if (selection_ < 0) return;
  std::optional<Protocol> protocol = EditableProtocolOf(entries_[selection_]);
  if (!protocol) return;
  ProtocolForm form = ParseAccessEntry(*protocol, entries_[selection_], device::ReadDecimal(default_max_length_));
  if (!host_.EditAccess(form)) return;
  entries_[selection_] = BuildAccessEntry(form);
}

void ProviderDialogModel::Delete() {
  if (selection_ < 0) return;
  if (!host_.Confirm("Delete Address", "Are you sure you want to delete the selected address?")) return;
  entries_.erase(entries_.begin() + selection_);
  // The old index would now point at the next entry or past the end.
  selection_ = -1;
}

void ProviderDialogModel::Move(int by) {
  const int target = selection_ + by;
  // The selection needs its own test: with none, moving down gives target 0, which looks valid,
  // and the swap would use index -1.
  if (selection_ < 0 || target < 0 || target >= static_cast<int>(entries_.size())) return;
  std::swap(entries_[selection_], entries_[target]);
  selection_ = target;
}

void ProviderDialogModel::MoveUp() { Move(-1); }

void ProviderDialogModel::MoveDown() { Move(1); }

bool ProviderDialogModel::Accept() {
  // Tested before the first write, so a refused OK leaves the entry as it was.
  if (!OkEnabled()) return false;
  entry_.AccessList = device::JoinAccessList(entries_);
  std::string name = name_;
  std::replace(name.begin(), name.end(), '/', ' ');
  entry_.Name = name;
  entry_.ServiceType = service_type_ == kNumericType ? "0" : "1";
  // The text comes from the constructor and has no setter, so this is not a value the user typed;
  // id 0 gets -1.
  entry_.DefaultMaxLength = entry_.Id != 0 ? static_cast<int16_t>(device::ReadDecimal(default_max_length_)) : -1;
  return true;
}

}  // namespace access_ui
