#pragma once
// What the Exchange side hands the service: the members of the gateway link (gateway/exchange_link.h)
// that this folder provides. The program fills its link with them before it starts.

#include "QVNXGateway/gateway/exchange_link.h"

// Sets the members of `link` that are provided here: `logon` and `logoff` (gateway_logon.h), the global
// domain identifier, `start_intake` (MTS-IN emptied, then the new-mail handler of MTS-OUT) and its wait,
// and `wire` (the message list's delivery reports go to SendDeliveryReports; the receipt and reply mails
// of the claim-check threads and engines to SubmitMailToExchange). The reminder members are
// AddReminderWork's (reminders/reminder_link.h).
void AddExchangeLinkParts(ExchangeLink& link);
