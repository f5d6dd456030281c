#pragma once
// The Notification page's logic (CPropPageNotification): whether the connector service sends a
// non-delivery report when a text message cannot be delivered, and the two report texts. It edits
// SendNdrOnFailure, NdrText and InvalidAddressNdrText of the node's ConnectorConfig and no other member.
//
// Each text is one configuration line: a line break typed or pasted into a text field becomes a blank.
// The user can type at most 125 characters into each field; a longer stored text is shown whole and
// can be shortened.

#include <string>

#include "QVNXAdmin/pages/page_logic.h"
#include "common/config/connector_config.h"

namespace qvnxadmin {

enum NotificationControl : int {
  IDC_NDR_SEND = 1025,
  IDC_NDR_TEXT = 1024,
  IDC_NDR_INVALID = 1026,
};

inline constexpr size_t kNdrTypedLimit = 125;

// The text an edit field keeps when the user changes `before` into `typed`: line breaks (CR, LF or
// CR LF) become one blank each; a change that makes the text longer than `limit` is refused (the field
// keeps `before`), while shortening a text over the limit is allowed.
std::string LimitTypedText(const std::string& before, const std::string& typed, size_t limit);

class NotificationPageLogic : public ConnectorPageLogic {
 public:
  NotificationPageLogic(config::ConnectorConfig& config, std::string computer_name, MarkChanged mark_changed);

  void Init() override;
  void OnControlEvent(int id, ControlEvent event) override;
  void Apply() override;

  // What the widget's field shows after the user typed `typed` into it.
  std::string FilterTyped(int id, const std::string& typed) const;

 private:
  config::ConnectorConfig& config_;
  std::string computer_name_;  // held, not used
};

}  // namespace qvnxadmin
