#pragma once
// What the Exchange side hands the service: the members of the gateway link (gateway/exchange_link.h)
// that this folder provides. The program fills its link with them before it starts.

#include "QVNXGateway/gateway/exchange_link.h"

// Sets the members of `link` that are provided here: `wire` (the message list's delivery reports go to
// SendDeliveryReports; the receipt and reply mails of the claim-check threads and engines to
// SubmitMailToExchange). Members not provided here are left as they are.
void AddExchangeLinkParts(ExchangeLink& link);
