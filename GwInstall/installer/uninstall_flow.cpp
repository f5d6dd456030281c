#include "GwInstall/installer/uninstall_flow.h"

#include "GwInstall/gwinstall.h"
#include "GwInstall/installer/install_report.h"
#include "GwInstall/installer/installer_names.h"
#include "platform/eventlog/eventlog.h"
#include "platform/share/shares.h"
#include "platform/share/usershare.h"

namespace gwinstall {

bool RunUninstall(UninstallOutcome& out) {
  InstalledState before = ReadInstalledState(InstalledState{});
  before.device_contacts = CountDeviceContacts(before);
  if (!before.directory) {
    out.error = "the directory cannot be reached (see the directory settings in the README): nothing was removed; "
                "uninstall again when it can be reached";
    out.lines = DescribeInstallation(before);
    return false;
  }
  if (UninstInitialize(nullptr) != 0) {
    out.cancelled = true;
    return false;
  }
  // The share may never have been made (or was removed by hand): a missing share is what is wanted.
  (void)qvnx::share::RemoveShare(kService);
  // As the share: a usershare or an event source key that is already gone is what is wanted, and one
  // that stays behind serves nothing once the service is removed.
  (void)qvnx::share::RemoveUsershare(kService);
  (void)qvnx::eventlog::RemoveEventSource(kService);
  bool complete = true;
  InstalledState after = ReadInstalledState(before);
  after.device_contacts = CountDeviceContacts(after);
  out.lines = DescribeUninstall(before, after, complete);
  if (!complete) out.error = "some pieces of the connector were not removed";
  return complete;
}

}  // namespace gwinstall
