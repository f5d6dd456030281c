#pragma once
// PageFields: the fields of one page that go unchanged from the call list to the delivery engines. The
// call list's PageRecord carries them; a call worker hands them to the engine as one value inside a
// QueuedPage (engine/queued_page.h). The pointers lead into the message list's records (not owned).

#include <cstdint>
#include <string>

#include "QVNXGateway/flow/page_status.h"

struct PageFields {
  int32_t MessageId = 0;             // from CallList::NextMessageID
  int32_t ReportRequested = 0;       // the message's report-requested value
  std::string Text;                  // the page text (an engine's queued page: one piece of it)
  PageStatusCell* Status = nullptr;  // the recipient's PageStatus; cleared with the recipient
  int32_t* Counter = nullptr;        // the device's counter (CounterWriteBack); none without one
  int32_t* PageCount = nullptr;      // the recipient's page count: receives the counter a numbered page
                                     // went out with; cleared with the recipient
  std::string From;                  // copies of the message's and recipient's texts
  std::string SenderAddress;
  std::string SentTo;                // the recipient's display name
  std::string Address;               // the recipient's device address
};
