#include "QVNXGateway/exchange/exchange_wiring.h"

#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/exchange/delivery_reports.h"
#include "QVNXGateway/exchange/mail_submission.h"
#include "QVNXGateway/exchange/smtp_address.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/smtp/page_engine_smtp.h"

void AddExchangeLinkParts(ExchangeLink& link) {
  link.wire = [](MessageList& messages, CallThread& dispatcher) {
    // Both outlive every finished message and every call thread: the teardown ends those first.
    MessageList* list = &messages;
    messages.SetDeliveryReports([list](const MessageRecord& message) {
      SendDeliveryReports(message, [list](const MessageRecord& m, int32_t index) {
        std::string text;
        list->GetRecipientNDRMessage(&m, index, text);
        return text;
      });
    });
    // The receipt or reply is traced by the submission; a mail that cannot be submitted is dropped.
    dispatcher.SetMailSubmitter([](const std::string& fromName, const std::string& fromAddress,
                                   const std::string& toName, const std::string& subject, const std::string& body) {
      SubmitMailToExchange(fromName, fromAddress, toName, subject, body);
    });
    // SMTP pages from Exchange users go out with their primary SMTP address as the sender.
    SetSmtpAddressLookup(MAPI_GetSMTPAddress);
  };
}
