/*
 * Keeps the list of open pages and turns the outcome of a save into the restart notice, a reload
 * of the pages, or both.
 */
#include "QVNXAdmin/pages/sheet_link.h"

#include <algorithm>

#include "QVNXAdmin/pages/connector_page.h"
#include "QVNXAdmin/snapin_ids.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnxadmin {

void SheetLink::Attach(ConnectorPage* page) { pages_.push_back(page); }

void SheetLink::Detach(ConnectorPage* page) { std::erase(pages_, page); }

void SheetLink::Saved(bool ok, bool wrote_change) {
  if (wrote_change && notice_due_ && !notice_shown_) {
    // Set before the box opens, so a save during the modal box cannot show it twice.
    notice_shown_ = true;
    QvnxMessageBox(kAdminCaption, kRestartWarning, MB_ICONEXCLAMATION | MB_OK);
  }
  if (ok) return;
  const std::vector<ConnectorPage*> pages = pages_;  // a page's reload may not change the list
  for (ConnectorPage* page : pages) page->ShowStoredValues();
}

}  // namespace qvnxadmin
