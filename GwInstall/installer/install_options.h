#pragma once
// The installer's command line.
//
//   gwinstall [--headless] [--organization NAME] [--admin-group NAME] [--routing-group NAME]
//             [--address-type TYPE] [--server NAME] [--program-directory DIR] [--account NAME]
//             [--password-file FILE] [--gateway-program FILE] [--templates DIR] [--answers LIST]
//   gwinstall --uninstall [--headless] [--answers LIST]
//   gwinstall --restore FILE
//
// Without a display (no DISPLAY or WAYLAND_DISPLAY, and no QT_QPA_PLATFORM) or with --headless the
// installer shows no window: the names come from the options (an organisation, administrative group or
// routing group not given is taken when the directory has exactly one), and every box is written to
// standard error and answered from --answers (a comma list of yes, no, cancel, ok, abort, retry,
// ignore, used in order; when it runs out: No, Abort, OK). The service password, when needed, is read
// from the first line of a file, never from the command line. --restore puts back the connector that a
// failed install saved in FILE (the failure report names the file), and prints what is installed.

#include <string>
#include <vector>

#include "GwInstall/installer/install_flow.h"

namespace gwinstall {

struct InstallOptions {
  bool uninstall = false;
  bool headless = false;
  bool help = false;
  std::string restore;  // the file of --restore
  InstallChoices choices;
  std::vector<std::string> answers;
};

// False with `error` for an unknown option, a missing value or an unreadable password file.
bool ParseInstallOptions(const std::vector<std::string>& args, InstallOptions& out, std::string& error);
// The usage with the defaults of this machine (server name, program directory, account).
std::string InstallUsage();

}  // namespace gwinstall
