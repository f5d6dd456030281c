#pragma once
// Device contacts for the device command tests and the export/import benchmark: an LDIF of `count`
// device contacts of one address type whose export read back by the import gives the same entries
// (records with the provider's values already applied, the legacyExchangeDN in the form the import
// builds, the reminder setting present), half of them in CN=Users and half in CN=Field; a Services.dat
// with the providers they name; and scripted windows for the commands.

#include <string>
#include <vector>

#include "QVNXAdmin/devices/device_command_windows.h"
#include "common/services/service_list.h"

namespace devicetest {

inline constexpr const char* kDomain = "DC=quorvane,DC=test";
inline constexpr const char* kFieldContainer = "CN=Field,DC=quorvane,DC=test";

// Writes Services.dat with "Acme Paging" and "Beep Co" on the share of `server` below $QVNX_ROOT.
void WriteProviders(const std::string& server);
// Adds the providers WriteProviders writes.
void AddProviders(CServiceList& services);

// The display name (and cn) of device `i`: "Device 00042", with a comma in every seventh.
std::string DeviceName(int i);
// The DN of device `i`'s container.
std::string DeviceContainer(int i);
// The LDIF of CN=Field and devices first .. first + count - 1.
std::string DeviceContactsLdif(const std::string& addressType, int first, int count);

// Windows that answer the file dialog with a set path and record what the commands show.
class ScriptedWindows : public qvnxadmin::devices::DeviceCommandWindows {
 public:
  std::string ChooseFile(const qvnxadmin::devices::FileDialogSpec& spec) override {
    dialogs.push_back(spec);
    return file;
  }
  void OpenProgress(const qvnxadmin::devices::ProgressSpec& spec) override {
    progress.push_back(spec);
    open = true;
  }
  void UpdateProgress(const std::string& text) override { shown.push_back(text); }
  void CloseProgress() override { open = false; }
  void SetWaitCursor(bool on) override { waiting = on; }

  std::string file;
  std::vector<qvnxadmin::devices::FileDialogSpec> dialogs;
  std::vector<qvnxadmin::devices::ProgressSpec> progress;
  std::vector<std::string> shown;
  bool open = false;
  bool waiting = false;
};

}  // namespace devicetest
