/*
 * Destructors that undo the links between messages, recipients and pages, whichever record goes
 * first, plus two lookups with a fallback for a bad index.
 */
#include "QVNXGateway/flow/call_record.h"
#include "QVNXGateway/flow/message_record.h"

RecipientRecord::~RecipientRecord() {
  if (Page != nullptr) {
    Page->Recipient = nullptr;
    Page->Status = nullptr;
    Page->PageCount = nullptr;
  }
}

MessageRecord::~MessageRecord() {
  for (auto& r : Recipients) {
    // Runs while the recipients still exist; their own destructors then clear the page's other
    // pointers.
    if (r->Page != nullptr && r->Page->Message == this) r->Page->Message = nullptr;
  }
}

PageRecord::~PageRecord() {
  if (Recipient != nullptr && Recipient->Page == this) Recipient->Page = nullptr;
}

CallRecord::~CallRecord() = default;

const std::string& CallRecord::CurrentEntry() const {
  static const std::string kNone;
  if (ChainIndex < 0 || static_cast<size_t>(ChainIndex) >= Chain.size()) return kNone;
  return Chain[static_cast<size_t>(ChainIndex)];
}

// No message or an unknown index gives 0, which equals kPageSent.
int32_t GetRecipientStatus(const MessageRecord* message, int32_t index) {
  if (message == nullptr) return 0;
  for (const auto& r : message->Recipients) {
    if (r->Index == index) return r->Status.load();
  }
  return 0;
}
