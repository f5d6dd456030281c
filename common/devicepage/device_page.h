#pragma once
// The device page `CProp` ("Text Messaging Device") over one device contact, as both device snap-in
// libraries add it to a contact's sheet.
//
// The page logic is Qt-free: its controls are the control set keyed by the ids of page_ids.h (their
// states are the page's values), the handlers below are what the widget calls on the user's actions,
// and the directory work is device_directory.h. The widget (device_page_widget.cpp) only binds.
//
// When first shown the page reads the contact (its DeviceRecord, or the defaults and an older
// targetAddress), the connector's service provider list, and fills the controls; while it is edited
// nothing is written; every apply writes the DeviceAddress, the DeviceRecord (first value of
// extensionData, the other values kept after it) and the ReminderSettings, reporting failures and
// never refusing. After a load that reported a failure the page saves only when something was changed,
// so that defaults never overwrite a device that could not be read.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/access_ui/access_dialog_host.h"
#include "common/device/device_record.h"
#include "common/services/service_list.h"
#include "platform/console/mmc.h"
#include "platform/console/property_page.h"
#include "platform/directory/directory.h"

namespace devicepage {

// Who made the page: the library's trace source and error box caption, and (recipient management
// only) the console through which its boxes are shown. The recipient management library shows the
// page only on a contact it has just created.
struct PageOwner {
  const char* event_source;
  const char* error_caption;
  IConsole* console;  // may be null
};

class CProp : public PropertyPage {
 public:
  CProp(const std::string& path, int trace, const PageOwner& owner);
  ~CProp() override;

  std::string Title() const override { return "Text Messaging Device"; }
  std::string HelpTopic() const override;
  bool OnInitDialog() override;
  bool OnKillActive() override;
  bool OnApply() override;
  void OnOK() override;
  QWidget* CreateWidget(QWidget* parent) override;

  const std::string& path() const { return path_; }
  int trace() const { return trace_; }
  const std::string& connector_server() const { return connector_server_; }
  const CServiceList& services() const { return services_; }

  // Who runs the protocol selection and the protocol dialogs (the widget sets its Qt host; tests a
  // scripted one). Without one, adding and editing open nothing.
  void SetDialogHost(std::unique_ptr<access_ui::AccessDialogHost> host) { host_ = std::move(host); }
  // Called after a handler changed the controls, so the widget shows them again.
  void SetRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }

  // The page's values besides its controls.
  const std::vector<std::string>& access_entries() const { return entries_; }
  const device::DeviceRecord& record() const { return rec_; }
  const std::string& max_page_length() const { return max_page_length_; }
  const std::string& current_address() const { return current_address_; }
  const std::string& reminder_user_dn() const { return reminder_dn_; }
  // Whether the reminder sender's text is shown underlined (a resolved user).
  bool reminder_resolved() const { return reminder_resolved_; }

  // The handlers of the controls.
  void OnSelchangeAddress();
  void OnEditAddress();
  void OnMoveUp();
  void OnMoveDown();
  void OnAddAddress();
  void OnDeleteAddress();
  void OnSelchangeService();
  void OnWeekdays();
  void OnWeekends();
  void OnTypeChange();
  void OnDifferentPins();
  void OnOverrideFormat();
  void OnChangeReminderSender(bool has_focus);
  void OnKillfocusReminderSender();

  // The texts a save writes.
  std::string BuildDeviceAddress() const;  // prefix included
  std::string BuildDeviceRecord() const;
  std::string BuildReminderSettings() const;
  void Save();

  void FindConnectorServer();
  void ShowError(uint32_t code, const std::string& message, const char* advice);
  void Trace(const std::string& line);

 private:
  bool RecipientManagement() const { return owner_.console != nullptr; }
  bool Confirm(const std::string& caption, const std::string& text);
  void DeclareControls();
  void LoadDeviceAttributes();
  void LoadLegacyDeviceAddress();
  void FillServices();
  void FillPins(const std::string& pins, const std::array<int, 5>& edits, const char* what);
  void FillControls();
  void RefillAccessList(int selection);
  void Move(int by);
  std::string PinList(const std::array<int, 5>& edits) const;
  device::DeviceRecord PageRecord() const;
  std::string SavedTexts() const;
  void Refresh();

  std::string path_;
  int trace_;
  PageOwner owner_;
  std::string connector_server_;
  CServiceList services_;
  std::string current_address_;
  device::DeviceRecord rec_;
  bool encrypt_pins_ = false;
  std::string max_page_length_;
  std::vector<std::string> entries_;
  std::vector<qvnx::directory::Value> kept_values_;
  std::string reminder_dn_;
  bool reminder_resolved_ = false;
  std::unique_ptr<access_ui::AccessDialogHost> host_;
  std::function<void()> refresh_;
  size_t reports_ = 0;        // error boxes shown so far
  bool load_failed_ = false;  // reading the contact reported a failure
  std::string loaded_texts_;  // what a save would have written right after such a load
};

}  // namespace devicepage
