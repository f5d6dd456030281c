#pragma once
// The installer's uninstall: the setup library's UninstInitialize with what the library leaves to the
// installer (the share, the event source), and what it removed and left.

#include <string>
#include <vector>

namespace gwinstall {

struct UninstallOutcome {
  bool cancelled = false;
  std::string error;               // why nothing was removed, or that pieces were left
  std::vector<std::string> lines;  // each piece: removed, NOT removed or kept (or installed, when nothing ran)
};

// Uninstalls. Nothing is removed while the directory cannot be reached (the connector object and the
// address type are there). True when every piece the uninstall removes is gone; false when the
// administrator cancelled (`cancelled`) or a piece was left or nothing could be done (`error`).
bool RunUninstall(UninstallOutcome& out);

}  // namespace gwinstall
