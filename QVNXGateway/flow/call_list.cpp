// CallList: the queue, AddCalls and the next-call operations. The page texts are in call_list_pages.cpp, the
// counter write-back in call_list_counters.cpp.

#include "QVNXGateway/flow/call_list.h"

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/local_hours.h"
#include "QVNXGateway/log/address_mask.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/process/service_process.h"
#include "common/device/access_entry.h"
#include "common/device/device_values.h"
#include "common/device/fallback_chain.h"
#include "common/device/pin_scramble_table.h"
#include "platform/base/strings.h"
#include "platform/sync/clock.h"

namespace {

void Trace(const std::string& text) { TraceEvent(kTraceCallList, text); }

std::string DefaultIdFilePath() {
  std::string directory;
  if (SUCCEEDED(GetInstallDirectory(GetServiceName(), directory)) && !directory.empty()) {
    return directory + MessageIdFile::kFileName;
  }
  // A bare file name, so in this case the file is looked for in the current working directory.
  return MessageIdFile::kFileName;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Whether an access entry is of a network protocol: at least 6 characters and that prefix.
bool IsEntryOf(std::string_view entry, std::string_view prefix) { return entry.size() >= 6 && StartsWith(entry, prefix); }

// An entry with none of these prefixes counts as a modem entry. A new network protocol has to be
// added here, or GetNextModemCall would hand out its calls as well.
constexpr std::string_view kNetworkPrefixes[] = {"SNPP:", "SMPP:", "SMTP:", "WCTP:"};

bool IsModemEntry(std::string_view entry) {
  for (std::string_view prefix : kNetworkPrefixes) {
    if (IsEntryOf(entry, prefix)) return false;
  }
  return true;
}

}  // namespace

// One recipient's page, made ready without the lock.
struct CallList::PreparedPage {
  // Not owned: the recipient belongs to the message, which has to outlive the prepared page.
  RecipientRecord* Recipient = nullptr;
  std::unique_ptr<CallRecord> Call;
  std::unique_ptr<PageRecord> Page;
  // Held here until QueuePrepared copies it to the recipient, so the recipient keeps its old
  // status while the page is being prepared.
  int32_t Status = kPagePending;
  std::unique_ptr<CounterWriteBack> Counter;
};

CallList::CallList() : CallList(DefaultIdFilePath()) {}

CallList::CallList(std::filesystem::path idFilePath) : m_ids(idFilePath.string()) {}

// Calls still queued are closed through the hooks, so a log given to SetLog has to outlive the
// list.
CallList::~CallList() {
  Trace("CallList: Destructor");
  DeleteAllCalls();
  Trace("CallList: Destructor Done");
}

void CallList::SetMaxPages(int32_t maxPages) { m_maxPages = maxPages; }

void CallList::SetHooks(CallListHooks hooks) { m_hooks = std::move(hooks); }

// Replaces the hooks, including those from SetHooks; null removes them. The hooks keep the bare
// pointer and do not own the log.
void CallList::SetLog(MessageLog* log) {
  m_log = log;
  if (log == nullptr) {
    m_hooks = {};
    return;
  }
  m_hooks.WriteWorkFile = [log](const PageRecord& page) {
    MessageLog::Page view;
    view.MessageId = static_cast<uint32_t>(page.MessageId);
    view.SentTo = page.SentTo;
    // The group comes from the recipient link, which QueuePrepared sets before it calls this hook.
    view.GroupName = page.Recipient != nullptr ? page.Recipient->GroupName : std::string();
    view.PinList = page.PinList;
    view.From = page.From;
    view.Subject = page.Message != nullptr ? page.Message->Subject : std::string();
    view.Text = page.Text;
    log->WriteWorkFile(view);
  };
  m_hooks.CloseWorkFile = [log](const PageRecord& page) { log->CloseWorkFile(static_cast<uint32_t>(page.MessageId)); };
}

void CallList::SetCounterDirectory(CounterDirectory* directory) { m_directory = directory; }

// Acquiring can fail, so each caller needs an answer for a busy list: AddCalls delays its pages,
// DeleteCall parks the call, and the next-call operations return null. Unlock belongs only after a
// true result.
bool CallList::Lock() {
  if (m_busy.Acquire()) return true;
  TraceEvent(kTraceAlways, "CallList: the call list stayed busy; the operation was not done.");
  return false;
}

void CallList::Unlock() { m_busy.Release(); }

int32_t CallList::NextMessageID() { return m_ids.Next(); }

// Builds the call and page of one recipient without touching the queue. An address that does not
// parse does not end the work early: the remaining steps still run, and the outcome is kept in
// Status for QueuePrepared.
std::unique_ptr<CallList::PreparedPage> CallList::PreparePage(const std::string& dialingPrefix,
                                                              const std::string& areaCode, MessageRecord& message,
                                                              RecipientRecord& recipient, time_t now) {
  auto prepared = std::make_unique<PreparedPage>();
  prepared->Recipient = &recipient;
  prepared->Call = std::make_unique<CallRecord>();
  prepared->Page = std::make_unique<PageRecord>();
  CallRecord& call = *prepared->Call;
  PageRecord& page = *prepared->Page;
  // These pointers lead into the recipient, so the recipient must live as long as the page.
  page.Status = &recipient.Status;
  page.PageCount = &recipient.PageCount;
  page.Message = &message;
  page.From = message.From;
  page.SenderAddress = message.SenderAddress;
  page.SentTo = recipient.DisplayName;
  page.Address = recipient.DeviceAddress;
  page.ReportRequested = message.ReportRequested;

  bool valid = device::ParseDeviceAddress(recipient.DeviceAddress, call, page, device::CurrentPinScrambleTable(),
                                          Trace) == device::AddressStatus::kValid;
  if (!device::BuildFallbackChain(call, dialingPrefix, areaCode)) {
    Trace("Access list of more than " + std::to_string(device::kMaxAccessEntries) + " entries");
    valid = false;
  }
  // Numbers under 4 characters, such as 911, and direct lines are dialed as they stand, without
  // prefix or area code rules.
  if (call.Address.size() >= 4 && !device::IsDirectLine(call.Address)) {
    call.Address = device::ApplyDialRule(call.Address, dialingPrefix, areaCode, true);
  }
  ComposePageText(message, call, page);
  if (valid) Trace("Valid address");
  prepared->Status = valid ? kPagePending : kPageInvalidAddress;
  // Set after the address check and so wins over it: an invalid address outside its hours ends as
  // kPageOutsideHours.
  if (!local_hours::IsAllowed(now, page.WeekdayHours, page.WeekendHours)) prepared->Status = kPageOutsideHours;
  if ((page.Features & device::kSendCounter) != 0) {
    prepared->Counter = ReadDirectoryCounter(recipient.DirectoryName);
    // Without a counter the feature bit is dropped too, so that later readers of Features, such as
    // CountPages, do not reckon with one.
    if (prepared->Counter == nullptr) page.Features &= ~device::kSendCounter;
  }
  return prepared;
}

// Needs the list lock. Every prepared page takes a message id and is linked to its recipient, but
// only a page that is queued gets a work file and an entry in idList.
void CallList::QueuePrepared(PreparedPage& prepared, std::string& idList) {
  RecipientRecord& recipient = *prepared.Recipient;
  PageRecord* page = prepared.Page.get();
  page->MessageId = NextMessageID();
  page->Recipient = &recipient;
  recipient.Page = page;
  if (prepared.Counter != nullptr) {
    // The page points into the counter object on the heap. Moving the unique_ptr into m_writeBack
    // does not move that object, so the pointer stays good.
    page->Counter = &prepared.Counter->Counter;
    m_writeBack.push_back(std::move(prepared.Counter));
  }
  recipient.Status = prepared.Status;
  if (prepared.Status != kPagePending) return;  // the page and its call are freed with `prepared`

  Trace("Looking for matching call");
  // Taken now, because the call is given away below, and masked, because access lists can hold
  // passwords.
  const std::string accessList = device::MaskAccessList(prepared.Call->AccessList);
  CallRecord* match = FindMatchingCall(*prepared.Call, *page);
  if (match != nullptr) {
    Trace("CallList: Updating call to " + accessList + ".");
    match->Pages.push_back(std::move(prepared.Page));
    // The page now belongs to the waiting call, so the call prepared for it is not needed.
    prepared.Call.reset();
  } else {
    Trace("CallList: Adding new call to " + accessList + ".");
    prepared.Call->Pages.push_back(std::move(prepared.Page));
    m_calls.Append(std::move(prepared.Call));
  }
  // `page` is still valid here: its ownership has moved to a queued call, but the record itself
  // has not.
  if (m_hooks.WriteWorkFile) m_hooks.WriteWorkFile(*page);
  // The separator goes between ids only: two queued pages give "12;13", a single one "12".
  if (!idList.empty()) idList += ";";
  idList += std::to_string(page->MessageId);
}

void CallList::AddCalls(const std::string& dialingPrefix, const std::string& areaCode, MessageRecord* message,
                        std::string& idList) {
  idList.clear();
  if (message == nullptr) return;
  Trace("CallList: Adding Calls to list from " + logtext::MaskAddressText(message->From) + ".");

  // Address parsing and directory searches are done before the list is locked.
  const time_t now = qvnx::sync::Now();
  std::vector<std::unique_ptr<PreparedPage>> prepared;
  for (auto& recipient : message->Recipients) {
    // Recipients that already have another status are passed over and get no message id.
    if (recipient->Status.load() != kPagePending) continue;
    prepared.push_back(PreparePage(dialingPrefix, areaCode, *message, *recipient, now));
  }
  if (!Lock()) {
    // Nothing was queued and idList stays empty. Every prepared recipient is marked delayed,
    // whatever status its preparation had found.
    for (auto& p : prepared) p->Recipient->Status = kPageDelayed;
    return;
  }
  SweepParkedLocked();
  for (auto& p : prepared) QueuePrepared(*p, idList);
  Unlock();
  Trace("Done adding calls to list.");
}

// Looks for a waiting call that can carry the page as well; needs the list lock. The new page and
// those already in the call are counted with the queued call's page length. With a limit of 5, a
// new page of 2 parts joins a call holding pages of 1 and 2 parts (2 + 1 + 2 = 5); one more part
// would make 6 and rule the call out. A limit of 0 means no limit.
CallRecord* CallList::FindMatchingCall(const CallRecord& call, const PageRecord& page) {
  if (call.Alphanumeric == 0) return nullptr;  // numeric pages never share a call
  // The index holds exactly the alphanumeric calls with the same access list, password, maximum page
  // length, baud rate and pages per call, in queue order.
  return m_calls.FindCandidate(call, [&](CallRecord& queued) {
    if (queued.IsTaken() || queued.m_parked.load()) return false;
    if (call.MaxPagesPerCall == 0) return true;
    int32_t pages = CountPages(page.Text, queued.PageLength, page.Features);
    for (const auto& other : queued.Pages) {
      pages += CountPages(other->Text, queued.PageLength, other->Features);
      if (pages > call.MaxPagesPerCall) return false;
    }
    return pages <= call.MaxPagesPerCall;
  });
}

// Finds the first free call whose current chain entry is of the protocol. The call stays in the
// queue, is still owned by the list and is not marked as taken here. Null means either that no
// call fits or that the list was busy.
CallRecord* CallList::NextCallOf(std::string_view protocol) {
  if (!Lock()) return nullptr;
  SweepParkedLocked();
  CallRecord* found = m_calls.FindFirst([&](CallRecord& call) {
    if (call.IsTaken()) return false;
    // An index past the chain has no entry left to try; ParkCall uses this to keep a call from
    // being handed out.
    if (call.ChainIndex < 0 || static_cast<size_t>(call.ChainIndex) >= call.Chain.size()) return false;
    const std::string& entry = call.Chain[static_cast<size_t>(call.ChainIndex)];
    return protocol.empty() ? IsModemEntry(entry) : IsEntryOf(entry, protocol);
  });
  if (found != nullptr && protocol.empty()) {
    LoadModemValues(*found);
    // The values just loaded, such as the password and pages per call, are part of the index key.
    // Without this step FindMatchingCall would look for the call under its old key.
    m_calls.Reindex(*found);
  }
  Unlock();
  return found;
}

CallRecord* CallList::GetNextSNPPCall() { return NextCallOf("SNPP:"); }
CallRecord* CallList::GetNextSMPPCall() { return NextCallOf("SMPP:"); }
CallRecord* CallList::GetNextSMTPCall() { return NextCallOf("SMTP:"); }
CallRecord* CallList::GetNextWCTPCall() { return NextCallOf("WCTP:"); }
// The empty protocol stands for the modem entries, the only ones whose values NextCallOf loads
// into the call.
CallRecord* CallList::GetNextModemCall() { return NextCallOf(""); }

// Copies the settings of the current chain entry into the call, so that a call that fell back to
// another entry does not go on with the values of the one before. Entries that are neither TAP nor
// DTMF change nothing.
void CallList::LoadModemValues(CallRecord& call) {
  const std::string entry = call.CurrentEntry();
  if (StartsWith(entry, "TAP:")) {
    int32_t maxLength = -1;
    device::TapEntryFields tap;
    device::ParseTapEntry(entry, tap, maxLength);
    // -1 means that the entry names no length of its own, and the call's maximum applies.
    call.PageLength = maxLength != -1 ? maxLength : call.MaxPageLength;
    device::ParseCommSettings(tap.PortSettings, call);
    call.Password = tap.Password;
    call.MaxPagesPerCall = device::ReadDecimal(tap.MessagesPerCall);
    call.Address = tap.PhoneNumber;
  } else if (StartsWith(entry, "DTMF:")) {
    device::DtmfEntryFields dtmf;
    device::ParseDtmfEntry(entry, dtmf);
    // The cast limits the assignment to the CommSettings part of the call, so port settings left
    // by an earlier TAP entry go back to their defaults and the rest of the record is kept.
    static_cast<device::CommSettings&>(call) = device::CommSettings{};
    call.DtmfPauseAfterDial = device::ReadDecimal(dtmf.PauseAfterDial);
    call.DtmfPauseAfterPin = device::ReadDecimal(dtmf.PauseAfterPin);
    call.DtmfSeparator = dtmf.Separator;
    // The port is chosen by this entry's number, as for TAP: a numeric address keeps its whole access
    // list here until the call is taken, which names no port, and a call that fell back from a TAP
    // entry still holds that entry's number.
    call.Address = dtmf.PhoneNumber;
  }
}

// Takes a call that has already left the queue, so its callers run it without the list lock. The
// work files are closed first, because the hook needs the pages that clear() destroys.
void CallList::FreeCall(std::unique_ptr<CallRecord> call) {
  if (call == nullptr) return;
  for (const auto& page : call->Pages) {
    if (m_hooks.CloseWorkFile) m_hooks.CloseWorkFile(*page);
  }
  call->Pages.clear();  // each page unlinks its recipient
}

// Stands in for removal when DeleteCall cannot get the lock. The pages are closed and freed at
// once, but the record itself has to stay, since the queue still points to it.
void CallList::ParkCall(CallRecord& call) {
  // Out of reach of the next-call operations and of matching until a later sweep frees it.
  call.Taken = 1;
  call.ChainIndex = static_cast<int32_t>(call.Chain.size());
  for (const auto& page : call.Pages) {
    if (m_hooks.CloseWorkFile) m_hooks.CloseWorkFile(*page);
  }
  call.Pages.clear();
  call.m_parked = true;
  // A mutex of its own, because this point is reached just when the list lock could not be had.
  std::lock_guard<std::mutex> lock(m_parkedMutex);
  m_parked.push_back(&call);
}

// Needs the list lock, since it removes calls from the queue. The swap keeps the parked mutex
// short; a call parked after it waits for the next sweep.
void CallList::SweepParkedLocked() {
  std::vector<CallRecord*> parked;
  {
    std::lock_guard<std::mutex> lock(m_parkedMutex);
    parked.swap(m_parked);
  }
  // FreeCall is not needed: ParkCall has already closed the work files and emptied the pages.
  for (CallRecord* call : parked) m_calls.Remove(call).reset();
}

void CallList::MoveToBack(CallRecord* call) {
  // On a busy list the call keeps its place.
  if (call == nullptr || !Lock()) return;
  m_calls.MoveToBack(call);
  Unlock();
}

void CallList::DeleteCall(CallRecord* call) {
  Trace("CallList::DeleteCall()");
  if (call == nullptr) return;
  if (!Lock()) {
    ParkCall(*call);
    return;
  }
  // Only the removal needs the lock. FreeCall runs after Unlock, so closing work files does not
  // hold up the queue.
  std::unique_ptr<CallRecord> owned = m_calls.Remove(call);
  SweepParkedLocked();
  size_t remaining = m_calls.size();
  Unlock();
  if (owned == nullptr) {
    TraceEvent(kTraceAlways, "CallList::DeleteCall() of a call that is not queued.");
    return;
  }
  FreeCall(std::move(owned));
  Trace(qvnx::base::Format("CallList: Call Deleted, remaining calls = %i.", static_cast<int>(remaining)));
}

void CallList::DeleteAllCalls() {
  // Runs when no worker is left: a flag still set here would be a leftover, so the calls are freed even
  // when it cannot be taken.
  bool locked = Lock();
  // Takes the parked calls too, since they are still in the queue. Their pages are gone, so
  // FreeCall closes nothing twice.
  std::vector<std::unique_ptr<CallRecord>> calls = m_calls.TakeAll();
  {
    std::lock_guard<std::mutex> lock(m_parkedMutex);
    // These pointers refer to calls that are about to be freed; a later sweep must not find them.
    m_parked.clear();
  }
  if (locked) Unlock();
  for (auto& call : calls) FreeCall(std::move(call));
  // Follows the freeing of the calls, because their pages point at counters held in m_writeBack.
  WriteBackCounters();
}

// Also 0 when the list is busy, so 0 does not prove an empty queue. Parked calls are counted until
// a sweep removes them.
int32_t CallList::GetCallCount() {
  if (!Lock()) return 0;
  auto n = static_cast<int32_t>(m_calls.size());
  Unlock();
  return n;
}

// False means that the list was busy and nothing was visited. `visit` runs under the list lock and
// holds up other operations until it returns.
bool CallList::VisitCalls(const std::function<void(const CallRecord&)>& visit) {
  if (!Lock()) return false;
  m_calls.FindFirst([&](CallRecord& call) {
    if (!call.m_parked.load()) visit(call);
    // Never a match, so FindFirst goes on through the whole queue.
    return false;
  });
  Unlock();
  return true;
}
