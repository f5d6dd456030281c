/*
 * Forwards page requests to the attached sheet; without one, only the modified mark is kept.
 */
#include "platform/console/property_page.h"

namespace qvnx::console {

void PropertyPageBase::SetModified(bool modified) {
  modified_ = modified;
  if (site_ != nullptr) site_->PageModified(modified);
}

void PropertyPageBase::CancelToClose() {
  if (site_ != nullptr) site_->PageCancelToClose();
}

}  // namespace qvnx::console
