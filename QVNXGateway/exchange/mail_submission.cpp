#include "QVNXGateway/exchange/mail_submission.h"

#include <memory>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_ids.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "QVNXGateway/log/address_mask.h"
#include "common/device/device_address.h"
#include "platform/base/strings.h"
#include "platform/mapi/prop_tags.h"

namespace mapi = qvnx::mapi;
using mapi::PropValue;

namespace {

void Trace(std::string_view text) { TraceEvent(kTraceService, text); }

// The three properties by which the address book resolves the recipient. The display name is the whole
// recipient text, however long: the address book compares it in full.
mapi::PropList RecipientProps(const std::string& recipientText) {
  return {
      PropValue::String(mapi::PR_DISPLAY_NAME, recipientText),
      PropValue::Long(mapi::PR_RECIPIENT_TYPE, mapi::MAPI_TO),
      PropValue::Long(mapi::PR_RECIPIENT_NUMBER, 1),
  };
}

struct MailTexts {
  const std::string& fromName;
  const std::string& fromAddress;  // of `addressType`: never a device address with its secrets
  const std::string& toName;
  const std::string& subject;
  const std::string& body;
  const std::string& addressType;
};

// The address a mail from a device goes out from. The device address holds the access entries, with
// the provider's login, which the recipient of the mail must not get: the mail comes from the device
// contact instead, by its directory address (the contact whose proxy address of the connector's type is
// the device address), which leads back to the device as well. A device that is no contact of the
// directory (or whose address several contacts share) keeps its device address with the secrets masked.
// A directory that fails the look-up fails the mail (its code).
struct MailSender {
  std::string addressType;
  std::string address;
};

[[nodiscard]] HRESULT SenderOfDevice(const std::string& deviceAddress, const std::string& connectorType, MailSender& out) {
  mapi::AdrList found;
  const HRESULT hr = ResolveAddress(connectorType + ":" + deviceAddress, found);
  if (FAILED(hr) && hr != mapi::MAPI_E_NOT_FOUND && hr != mapi::MAPI_E_AMBIGUOUS_RECIP) return hr;
  if (SUCCEEDED(hr) && !found.empty()) {
    const PropValue* type = mapi::FindProp(found[0], mapi::PR_ADDRTYPE);
    const PropValue* address = mapi::FindProp(found[0], mapi::PR_EMAIL_ADDRESS);
    if (type != nullptr && address != nullptr && !type->IsError() && !address->IsError() && !address->s.empty()) {
      out = {type->s, address->s};
      return S_OK;
    }
  }
  out = {connectorType, device::MaskDeviceAddress(deviceAddress)};
  return S_OK;
}

// The objects of one submission, released together whatever step failed.
struct Submission {
  std::shared_ptr<mapi::Message> envelope;
  std::shared_ptr<mapi::Attach> attachment;
  std::shared_ptr<mapi::Message> content;
  mapi::AdrList recipients;
};

// Creates the envelope in MTS-IN, its attachment and the content message inside it.
[[nodiscard]] HRESULT BuildMessages(mapi::Folder& mtsIn, const MailTexts& t, Submission& s) {
  HRESULT hr = mtsIn.CreateMessage(mapi::MAPI_DEFERRED_ERRORS, s.envelope);
  if (FAILED(hr)) return hr;
  Trace("SM3");
  int32_t number = 0;
  if (FAILED(hr = s.envelope->CreateAttach(0, number, s.attachment))) return hr;
  if (FAILED(hr = s.attachment->SetProps({PropValue::Long(mapi::PR_ATTACH_METHOD, mapi::ATTACH_EMBEDDED_MSG)})))
    return hr;
  if (FAILED(hr = s.attachment->SaveChanges(mapi::KEEP_OPEN_READWRITE))) return hr;
  if (FAILED(hr = s.attachment->OpenProperty(mapi::PR_ATTACH_DATA_OBJ,
                                             mapi::MAPI_CREATE | mapi::MAPI_MODIFY | mapi::MAPI_DEFERRED_ERRORS,
                                             s.content)))
    return hr;
  hr = s.content->SetProps({
      PropValue::String(mapi::PR_MESSAGE_CLASS, "IPM.NOTE"),
      PropValue::String(mapi::PR_SENDER_NAME, t.fromName),
      PropValue::String(mapi::PR_SENDER_ADDRTYPE, t.addressType),
      PropValue::String(mapi::PR_SENDER_EMAIL_ADDRESS, t.fromAddress),
      PropValue::String(mapi::PR_SENT_REPRESENTING_NAME, t.fromName),
      PropValue::String(mapi::PR_SENT_REPRESENTING_ADDRTYPE, t.addressType),
      PropValue::String(mapi::PR_SUBJECT, t.subject),
      PropValue::String(mapi::PR_BODY, t.body),
  });
  if (FAILED(hr) || FAILED(hr = s.content->SaveChanges(mapi::KEEP_OPEN_READWRITE))) return hr;
  Trace("SM4");
  return S_OK;
}

// The recipient as one resolved entry: a sender known by a directory address is looked up by that
// address in the global address list; any other text is an exact display name.
[[nodiscard]] HRESULT ResolveRecipient(mapi::AddrBook& addressBook, const std::string& toName, mapi::AdrList& recipients) {
  const std::string dn = DirectoryAddress(toName);
  if (dn.empty()) {
    recipients = {RecipientProps("=" + toName)};
    return addressBook.ResolveName(0, recipients);
  }
  return ResolveAddress("EX:" + dn, recipients);
}

// Resolves the recipient, addresses both messages, saves them and submits the envelope.
[[nodiscard]] HRESULT AddressAndSubmit(mapi::AddrBook& addressBook, const MailTexts& t, Submission& s) {
  Trace("SM5");
  Trace("SM6");
  Trace(logtext::MaskAddressText(t.toName));
  Trace("SM6a");
  // The resolved entry keeps the recipient type and number after the address book's own properties.
  HRESULT hr = ResolveRecipient(addressBook, t.toName, s.recipients);
  if (FAILED(hr)) return hr;
  Trace("SM7");
  hr = s.envelope->SetProps({
      PropValue::String(mapi::PR_MESSAGE_CLASS, "ENVELOPE.IPM"),
      PropValue::String(mapi::PR_ORIGINATOR_NAME, t.fromName),
      PropValue::String(mapi::PR_ORIGINATOR_ADDR, t.fromAddress),
      PropValue::String(mapi::PR_ORIGINATOR_ADDRTYPE, t.addressType),
      PropValue::Bool(mapi::PR_DELETE_AFTER_SUBMIT, true),
  });
  if (FAILED(hr)) return hr;
  if (FAILED(hr = s.content->ModifyRecipients(mapi::MODRECIP_ADD, s.recipients))) return hr;
  if (FAILED(hr = s.envelope->ModifyRecipients(mapi::MODRECIP_ADD, s.recipients))) return hr;
  Trace("SM8");
  if (FAILED(hr = s.content->SaveChanges(mapi::KEEP_OPEN_READWRITE))) return hr;
  if (FAILED(hr = s.attachment->SaveChanges(mapi::KEEP_OPEN_READWRITE))) return hr;
  if (FAILED(hr = s.envelope->SaveChanges(mapi::KEEP_OPEN_READWRITE | mapi::MAPI_DEFERRED_ERRORS))) return hr;
  Trace("SM9");
  return s.envelope->SubmitMessage(mapi::FORCE_SUBMIT);
}

}  // namespace

std::string DirectoryAddress(const std::string& text) {
  std::string_view address = text;
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  if (address.size() <= 3 || !qvnx::base::EqualsNoCase(address.substr(0, 3), "EX:")) return "";
  return std::string(address.substr(3));
}

HRESULT ResolveAddress(const std::string& typedAddress, mapi::AdrList& out) {
  std::shared_ptr<mapi::ABContainer> globalAddressList = GetGlobalAddressList();
  if (!globalAddressList) return E_UNEXPECTED;
  mapi::AdrList list = {RecipientProps(typedAddress)};
  std::vector<uint32_t> flags;
  HRESULT hr = globalAddressList->ResolveNames(nullptr, mapi::EMS_AB_ADDRESS_LOOKUP, list, flags);
  if (FAILED(hr)) return hr;
  if (flags.empty() || flags[0] != mapi::MAPI_RESOLVED) {
    return !flags.empty() && flags[0] == mapi::MAPI_AMBIGUOUS ? mapi::MAPI_E_AMBIGUOUS_RECIP : mapi::MAPI_E_NOT_FOUND;
  }
  out = std::move(list);
  return S_OK;
}

HRESULT ResolveDisplayName(mapi::AddrBook& addressBook, const std::string& displayName, mapi::AdrList& out) {
  mapi::AdrList list{{PropValue::String(mapi::PR_DISPLAY_NAME, displayName)}};
  HRESULT hr = addressBook.ResolveName(0, list);
  if (FAILED(hr)) {
    out.clear();
    return hr;
  }
  out = std::move(list);
  return hr;
}

HRESULT SubmitMailToExchange(const std::string& fromName, const std::string& fromAddress, const std::string& toName,
                             const std::string& subject, const std::string& body) {
  Trace("SM1");
  // The from-address is a device address: its access-entry secrets are masked. The names may be device
  // addresses too (a one-off recipient is named by its address): masked as well, in the traces, the
  // event and the mail's sender name, which the gateway store keeps.
  const std::string maskedFrom = device::MaskDeviceAddress(fromAddress);
  const std::string shownFrom = logtext::MaskAddressText(fromName);
  const std::string shownTo = logtext::MaskAddressText(toName);
  for (const std::string* text : {&shownFrom, &maskedFrom, &shownTo, &subject, &body}) Trace(*text);
  Trace("SM2");

  MailSender sender;
  const MailTexts texts{shownFrom, sender.address, toName, subject, body, sender.addressType};
  std::shared_ptr<mapi::Folder> mtsIn = GetMtsInFolder();
  std::shared_ptr<mapi::AddrBook> addressBook = GetGatewayAddressBook();
  HRESULT hr = E_UNEXPECTED;
  Submission s;
  if (mtsIn && addressBook) {
    hr = SenderOfDevice(fromAddress, Configuration().AddressType, sender);
    if (SUCCEEDED(hr)) hr = BuildMessages(*mtsIn, texts, s);
    if (SUCCEEDED(hr)) hr = AddressAndSubmit(*addressBook, texts, s);
  }
  if (hr == S_OK) {
    Trace("SM10");
  } else {
    const std::string text = qvnx::base::Format(
        "The mail \"%s\" from %s (%s) to %s could not be submitted to Exchange (error 0x%08lx).", subject.c_str(),
        shownFrom.c_str(), maskedFrom.c_str(), shownTo.c_str(), static_cast<unsigned long>(static_cast<uint32_t>(hr)));
    ReportErrorEvent(kEventText, text.c_str());
  }
  // The envelope, attachment and content message are released with `s`.
  Trace("SM11");
  return hr;
}
