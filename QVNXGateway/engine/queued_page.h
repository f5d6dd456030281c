#pragma once
// QueuedPage: one page waiting in a delivery engine's queue. The engine allocates it in a queue
// operation and frees it in SendAlpha (or ClearQueue, or its destructor). The pointers lead into the
// call list's page record and the message list's records (not owned); they stay valid while the call
// is taken by the worker that runs the engine. Engines ignore the fields they do not carry.

#include <cstdint>
#include <string>
#include <vector>

#include "QVNXGateway/flow/page_status.h"

// The reply choices of a message (MessageRecord::ReplyChoices).
using ReplyChoiceList = std::vector<std::string>;

struct QueuedPage {
  int32_t MessageId = 0;
  std::string Pin;                                // the device's PIN for the protocol (filtered by the engine)
  std::string Text;                               // one page of the text; "XXX- " first on a numbered page
  std::string From;                               // PageRecord.From (SMTP only)
  std::string SenderAddress;                      // PageRecord.SenderAddress
  std::string SentTo;                             // PageRecord.SentTo
  std::string Address;                            // PageRecord.Address
  const ReplyChoiceList* ReplyChoices = nullptr;  // last page of a split text, every numeric page
  PageStatusCell* Status = nullptr;               // PageRecord.Status
  int32_t* Counter = nullptr;                     // the device's page counter; none when it keeps none
  int32_t* PageNumber = nullptr;                  // receives the counter a numbered page went out with
  int32_t Numbered = 0;                           // carries the counter: first page of a split text only
  int32_t TwoWay = 0;                             // PageRecord.TwoWay (SNPP, WCTP, SMPP)
  int32_t ReportRequested = 0;                    // last page of a split text, every numeric page
};
