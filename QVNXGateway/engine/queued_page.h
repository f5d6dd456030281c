#pragma once
// QueuedPage: one page on its way to a delivery engine and waiting in its queue. A call worker makes it
// from the call list's page record (its PageFields, the PIN picked for the protocol, the device's
// features and two-way flag, the message's reply choices) and hands it to the engine's queue operation,
// which splits it into pages and frees them in SendAlpha (or ClearQueue, or its destructor). The
// pointers lead into the call list's page record and the message list's records (not owned); they stay
// valid while the call is taken by the worker that runs the engine. Engines ignore the fields they do
// not carry.

#include <cstdint>
#include <string>
#include <vector>

#include "QVNXGateway/flow/page_fields.h"

// The reply choices of a message (MessageRecord::ReplyChoices).
using ReplyChoiceList = std::vector<std::string>;

struct QueuedPage : PageFields {
  QueuedPage() = default;
  explicit QueuedPage(const PageFields& fields) : PageFields(fields) {}

  std::string Pin;                                // the device's PIN for the protocol (filtered by the engine)
  int32_t Features = 0;                           // DeviceFeatures (queue operations only)
  int32_t TwoWay = 0;                             // the device is two-way (SNPP, WCTP, SMPP)
  const ReplyChoiceList* ReplyChoices = nullptr;  // last page of a split text, every numeric page
  int32_t Numbered = 0;                           // carries the counter: first page of a split text only
};
