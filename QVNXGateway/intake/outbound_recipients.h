#pragma once
// The recipients of an envelope taken from MTS-OUT, made ready for the message list: every originator and
// recipient rewritten as a one-off address (a device contact's proxy address of the connector's type
// gives that type and the device address), recipients of another type the gateway is responsible for
// dropped with event 1001, the rest written back and the envelope saved.
//
// Runs inside an intake batch under the process-wide dispatch lock.

#include <string>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/mapi/address_book.h"
#include "platform/mapi/message.h"

// 0 on success; MAPI_E_END_OF_SESSION when the directory does not answer (nothing is changed); E_FAIL
// when a step fails or no recipient is kept (the envelope is then not saved), the store's code when the
// envelope cannot be saved (MAPI_E_NOT_ENOUGH_DISK: its disk is full). With
// `keptRows`, the original row number of each kept row, in the new order.
[[nodiscard]] HRESULT ProcessOutboundRecipients(qvnx::mapi::AddrBook& addressBook, qvnx::mapi::Message& envelope,
                                  const std::string& addressType, std::vector<size_t>* keptRows = nullptr);
