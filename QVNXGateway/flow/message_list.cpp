// MessageList: adding messages and building their texts. Completion and holds are in
// message_completion.cpp.

#include "QVNXGateway/flow/message_list.h"

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/call_record.h"
#include "QVNXGateway/flow/envelope_reader.h"
#include "QVNXGateway/flow/message_text.h"
#include "QVNXGateway/log/address_mask.h"
#include "QVNXGateway/log/message_log.h"
#include "common/device/device_address.h"
#include "common/device/pin_scramble_table.h"
#include "common/device/device_values.h"
#include "platform/sync/clock.h"

namespace {

// Every trace of this file goes under the kTraceMessageList category except the lock failure in
// Lock, which uses kTraceAlways.
void Trace(const std::string& text) { TraceEvent(kTraceMessageList, text); }

// The PIN list that names a recipient's own result file: its page's, or the device address's.
std::string RecipientPinList(const RecipientRecord& r) {
  // A linked page already carries the parsed PIN list. Without one (never linked, or already
  // freed) the address is parsed afresh with the current scramble table.
  if (r.Page != nullptr) return r.Page->PinList;
  device::DeviceCallFields call;
  device::DevicePageFields page;
  device::ParseDeviceAddress(r.DeviceAddress, call, page, device::CurrentPinScrambleTable());
  return page.PinList;
}

// Copies what the log needs into the log's own types, so the log never holds pointers into a
// record. Status is atomic and is loaded once per recipient.
MessageLog::Message ResultView(const MessageRecord& message) {
  MessageLog::Message view;
  view.From = message.From;
  view.Text = message.Text;
  view.NumericText = message.NumericText;
  for (const auto& r : message.Recipients) {
    MessageLog::Recipient v;
    v.AccessEntry = r->AccessEntry;
    v.DeviceAddress = r->DeviceAddress;
    v.DirectoryName = r->DirectoryName;
    v.DisplayName = r->DisplayName;
    v.PinList = RecipientPinList(*r);
    v.PageCount = r->PageCount;
    v.Status = r->Status.load();
    view.Recipients.push_back(std::move(v));
  }
  return view;
}

}  // namespace

// The default format applies until SetFormatOptions replaces it.
MessageList::MessageList(MessageStatistics* statistics, CallList* callList)
    : m_messageFormat(message_text::kDefaultMessageFormat), m_statistics(statistics), m_callList(callList) {}

// Finishing the remaining messages still counts, logs and reports, so the statistics and whatever
// the hooks refer to must outlive the list.
MessageList::~MessageList() {
  Trace("MessageList: Destructor");
  DeleteAllMessages();
}

// Replaces the whole set of hooks. Called after SetMessageLog or SetDeliveryReports, it discards
// what they installed, so it has to come first.
void MessageList::SetHooks(MessageListHooks hooks) { m_hooks = std::move(hooks); }

void MessageList::SetDeliveryReports(std::function<void(const MessageRecord&)> sendDeliveryReports) {
  m_hooks.SendDeliveryReports = std::move(sendDeliveryReports);
}

void MessageList::SetMessageLog(MessageLog* log) {
  if (log == nullptr) {
    m_hooks.LogMessage = nullptr;
    m_hooks.CleanupLogFiles = nullptr;
    return;
  }
  // Both lambdas keep the bare pointer, so the log must stay alive until the hooks are replaced or
  // the list is gone.
  m_hooks.LogMessage = [log](const MessageRecord& message) { log->LogMessage(ResultView(message)); };
  m_hooks.CleanupLogFiles = [log] { log->CleanupLogFiles(); };
}

void MessageList::SetFormatOptions(std::string messageFormat, std::string autoSignatureSeparator, int32_t sendNdrs,
                                   int32_t badTimeAutoResubmit) {
  m_messageFormat = std::move(messageFormat);
  m_autoSignatureSeparator = std::move(autoSignatureSeparator);
  m_sendNdrs = sendNdrs;
  m_badTimeAutoResubmit = badTimeAutoResubmit;
}

void MessageList::SetDialingRules(std::string dialingPrefix, std::string areaCode) {
  m_dialingPrefix = std::move(dialingPrefix);
  m_areaCode = std::move(areaCode);
}

// True obliges the caller to call Unlock on every path, as no guard object does it. After false
// the flag is not held and Unlock must not be called.
bool MessageList::Lock() {
  if (m_busy.Acquire()) return true;
  TraceEvent(kTraceAlways, "MessageList: the list stayed busy; the operation was not done.");
  return false;
}

void MessageList::Unlock() { m_busy.Release(); }

// The map can keep list iterators because std::list leaves them valid while other elements come
// and go. The raw pointer is the map key and must be read first: after the move `message` is null.
void MessageList::AppendLocked(Owned message) {
  MessageRecord* raw = message.get();
  m_messages.push_back(std::move(message));
  m_positions[raw] = std::prev(m_messages.end());
}

MessageRecord* MessageList::Append(Owned message) {
  if (!Lock()) return nullptr;  // `message` is freed; the caller keeps what it passed in
  // The pointer stays good after Unlock because the record lives on the heap and the list only
  // holds its owner. It ends with DeleteMessage.
  MessageRecord* raw = message.get();
  AppendLocked(std::move(message));
  Unlock();
  return raw;
}

// 0 can also mean that the lock could not be taken, so it does not prove an empty list.
// GetHeldCount answers the same way.
size_t MessageList::GetMessageCount() {
  if (!Lock()) return 0;
  size_t n = m_messages.size();
  Unlock();
  return n;
}

size_t MessageList::GetHeldCount() {
  if (!Lock()) return 0;
  size_t n = m_heldList.size();
  Unlock();
  return n;
}

int MessageList::SetDNList(qvnx::mapi::Message& envelope) {
  Trace("SetDNList: Starting");
  // Emptied before reading, so an envelope that fails cannot leave the previous envelope's names
  // for the next AddMessage.
  m_dnList.clear();
  std::string failure;
  int result = ReadEnvelopeAddresses(envelope, m_dnList, failure);
  if (result != 0) {
    if (failure != "C") Trace("SetDNList: Got Table");
    Trace("SetDNList: Ending at " + failure);
    return -1;
  }
  Trace("SetDNList: Got Table");
  for (const std::string& dn : m_dnList) Trace(device::MaskDeviceAddress(dn));
  Trace("SetDNList: Ending at D");
  return 0;
}

// With entries a, b, c and rows 0 and 2 the list becomes a, c. A row beyond the list gives an
// empty name instead of being skipped, which keeps the later entries lined up with their rows.
void MessageList::KeepDNListRows(const std::vector<size_t>& rows) {
  std::vector<std::string> kept;
  for (size_t row : rows) kept.push_back(row < m_dnList.size() ? m_dnList[row] : std::string());
  m_dnList = std::move(kept);
}

// SetDNList must have run for the same envelope, as BuildMessage takes the directory names from
// it. The record is parsed completely before Append, so other threads never see it half built and
// the lock is not held while the envelope is read.
MessageRecord* MessageList::AddMessage(std::shared_ptr<qvnx::mapi::Message> envelope, std::string entryId,
                                       std::string messageClass) {
  Trace("MessageList: AddMessage.");
  auto message = std::make_unique<MessageRecord>();
  message->SourceMessage = std::move(envelope);
  message->EntryId = std::move(entryId);
  message->MessageClass = std::move(messageClass);
  ParseMessage(*message);
  ParseReplyTags(*message);
  MessageRecord* added = Append(std::move(message));
  if (added == nullptr) Trace("MessageList: AddMessage could not add the message.");
  return added;
}

MessageRecord* MessageList::AddMessage(std::string_view from, std::string_view toName,
                                       std::string_view deviceAddress, std::string_view text) {
  Trace("MessageList: AddMessage.");
  auto message = std::make_unique<MessageRecord>();
  message->Text = text;
  message_text::DropControlBytes(message->Text);
  message->NumericText = message_text::NumericCharacters(text);
  // The whole text counts as skippable here. Folding swaps byte for byte and keeps this length
  // valid, but ParseReplyTags may shorten the text below it: "Call [REPLY:Y,N]" gives 16 while
  // "Call " remains.
  message->SkipLength = static_cast<int32_t>(message->Text.size());
  message->From = from;
  FoldAccents(message->Text);
  auto recipient = std::make_unique<RecipientRecord>();
  recipient->Index = 0;
  recipient->DeviceAddress = deviceAddress;
  recipient->DirectoryName = toName;
  recipient->DisplayName = toName;
  message->Recipients.push_back(std::move(recipient));
  ParseReplyTags(*message);
  return Append(std::move(message));
}

void MessageList::ParseMessage(MessageRecord& message) {
  EnvelopeContent content;
  if (message.SourceMessage != nullptr) {
    ReadEnvelope(*message.SourceMessage, content, Trace);
  }
  BuildMessage(message, content);
}

// Builds the texts first, by TextCase, then the recipients. The order of the text steps matters:
// signature cutting and folding work on the finished text, and the caller parses the reply tags
// last.
void MessageList::BuildMessage(MessageRecord& message, const EnvelopeContent& content) {
  using namespace message_text;
  message.SenderAddress = content.SenderAddress;
  message.ReportRequested = content.ReportRequested;
  if (content.Opened) {
    switch (content.TextCase) {
      case EnvelopeTextCase::kFull: {
        Trace("RE4");
        message.From = content.SenderName;
        // The page text shows this masked form, while From keeps the name as it came.
        message.SenderName = logtext::MaskAddressText(content.SenderName);
        message.Subject = content.Subject;
        // This subject reduces the format to the body alone, which also makes SkipLength 0.
        std::string text = content.Subject == kBodyOnlySubject
                               ? std::string("%m")
                               : ApplyFormatCodes(m_messageFormat, message.SenderName, content.Subject,
                                                  qvnx::sync::Now());
        // Control bytes go before the prefix is measured, so SkipLength counts only bytes that
        // stay. With the default format, masked sender "Ann" and subject "Hi", the prefix is "From
        // Ann Sub:Hi Msg:" and SkipLength 20.
        DropControlBytes(text);
        // The part of the text before the body is what a PIN list ending in "M" leaves out.
        size_t body_at = text.find("%m");
        message.SkipLength = static_cast<int32_t>(body_at == std::string::npos ? text.size() : body_at);
        message.Body = CutAutoForward(content.Body);
        ReplaceAll(text, "%m", message.Body);
        // The second pass removes control bytes that came in with the body; the prefix has none
        // left, so SkipLength still fits.
        DropControlBytes(text);
        message.Text = std::move(text);
        // Taken from the uncut body, so digits ahead of a forwarding marker count too. The subject
        // serves only when the body has no numeric character.
        message.NumericText = NumericCharacters(content.Body);
        if (message.NumericText.empty()) message.NumericText = NumericCharacters(content.Subject);
        break;
      }
      case EnvelopeTextCase::kNoBody: {
        Trace("RE4a");
        message.From = content.SenderName;
        message.SenderName = logtext::MaskAddressText(content.SenderName);
        message.Subject = content.Subject;
        std::string text =
            ApplyFormatCodes(m_messageFormat, message.SenderName, content.Subject, qvnx::sync::Now());
        // With no body everything left is prefix, so SkipLength covers the full text.
        ReplaceAll(text, "%m", "");
        DropControlBytes(text);
        message.SkipLength = static_cast<int32_t>(text.size());
        message.Text = std::move(text);
        message.NumericText = NumericCharacters(content.Subject);
        break;
      }
      // Text is not set here, so a new record gets the "NO MESSAGE CONTENT" default below.
      case EnvelopeTextCase::kNone:
        Trace("RE4b");
        message.Subject = content.Subject;
        message.SkipLength = 0;
        break;
    }
    if (message.Text.empty()) message.Text = kNoMessageContent;
    if (message.NumericText.empty()) message.NumericText = kDefaultNumericText;
  }
  Trace("RE5");
  // Runs before folding, so an accented separator is compared with the text as it arrived.
  CutAutoSignature(message.Text, m_autoSignatureSeparator);
  Trace("RE6");
  FoldAccents(message.Text);

  // Recipients: one DN list entry per row, whether or not the row becomes a recipient.
  for (size_t row = 0; row < content.Rows.size(); ++row) {
    const EnvelopeRecipientRow& r = content.Rows[row];
    if (!r.EmailAddress) continue;
    auto recipient = std::make_unique<RecipientRecord>();
    // Index is the table row, not the position in Recipients: if row 1 has no address, rows 0 and
    // 2 give indexes 0 and 2. Look recipients up by Index.
    recipient->Index = static_cast<int32_t>(row);
    recipient->DeviceAddress = *r.EmailAddress;
    recipient->DirectoryName = row < m_dnList.size() ? m_dnList[row] : std::string();
    // A row without a display name is named by its address, as the message log expects of raw
    // device addresses.
    recipient->DisplayName = r.DisplayName ? *r.DisplayName : *r.EmailAddress;
    // Group numbers count from 1, so 1 means Names[0]. The lower bound keeps 0 from wrapping round
    // in the subtraction; numbers out of range leave GroupName empty.
    if (r.GroupNumber && *r.GroupNumber >= 1 && static_cast<size_t>(*r.GroupNumber) <= content.Names.size()) {
      recipient->GroupName = content.Names[static_cast<size_t>(*r.GroupNumber) - 1];
    }
    // A group that merely repeats the recipient's own name is dropped, so a non-empty GroupName
    // always differs from DisplayName.
    if (recipient->GroupName == recipient->DisplayName) recipient->GroupName.clear();
    Trace("Expanded recipient " + device::MaskDeviceAddress(recipient->DeviceAddress) + " " +
          logtext::MaskAddressText(recipient->DisplayName));
    message.Recipients.push_back(std::move(recipient));
  }
}

void MessageList::ParseReplyTags(MessageRecord& message) {
  message_text::ParseReplyTags(message.Text, message.ReplyChoices);
}

void MessageList::FoldAccents(std::string& text) { message_text::FoldAccents(text); }

// Both outputs are overwritten, whatever they held.
void MessageList::GetRecipientHours(std::string_view deviceAddress, uint32_t& weekdayMask,
                                    uint32_t& weekendMask) const {
  Trace("MessageList: GetRecipientHours.");
  device::DeviceCallFields call;
  device::DevicePageFields page;
  device::ParseDeviceAddress(deviceAddress, call, page, device::CurrentPinScrambleTable());
  weekdayMask = page.WeekdayHours;
  weekendMask = page.WeekendHours;
}
