#pragma once
// What the connector node and the pages of one open sheet share (both keep it, so neither outlives the
// other's pointer): the restart notice and the outcome of each save.
//
// A changed page that applies makes the notice due; the node saves after the pages applied, and the
// notice follows a save that wrote a changed value to the directory, once per sheet. After a save that
// failed, the node holds what the directory stores again and the pages show it.

#include <vector>

namespace qvnxadmin {

class ConnectorPage;

inline constexpr const char* kRestartWarning =
    "The changes will not take effect until the QuorvaneEX service is restarted";

class SheetLink {
 public:
  void Attach(ConnectorPage* page);
  void Detach(ConnectorPage* page);

  // A page whose changed flag is set applied.
  void NoticeDue() { notice_due_ = true; }
  // The node's save: `ok` when every write succeeded, `wrote_change` when a value that differs from
  // what was stored was written.
  void Saved(bool ok, bool wrote_change);
  bool NoticeShown() const { return notice_shown_; }

 private:
  std::vector<ConnectorPage*> pages_;
  bool notice_due_ = false;
  bool notice_shown_ = false;
};

}  // namespace qvnxadmin
