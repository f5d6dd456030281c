// CPageEngineTAP: construction, the page queue, events and traces (page_engine_tap.h).
#include "QVNXGateway/tap/page_engine_tap.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "QVNXGateway/engine/page_text.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_table.h"
#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/tap/tap_codec.h"
#include "QVNXGateway/tap/tap_events.h"
#include "platform/eventlog/eventlog.h"
#include "platform/sync/cancel.h"

namespace {

// std::remove only moves the kept characters forward; erase then cuts off the rest. "555-0100"
// becomes "5550100".
std::string WithoutDashes(std::string number) {
  number.erase(std::remove(number.begin(), number.end(), '-'), number.end());
  return number;
}

}  // namespace

// `m_dialNumber` is made from `m_providerNumber`, so it must be declared after it: C++ initializes
// members in the order of their declaration, not of this list. The number keeps its other
// characters for events, while the dialed form is filtered further. The trace mask is copied here,
// and Trace tests that copy.
CPageEngineTAP::CPageEngineTAP(std::string portName, int32_t directLine, qvnx::serial::SerialPort* port,
                               std::string number, std::string password, int32_t pauseAfterDial,
                               int32_t pauseAfterPin, std::string separator, int32_t retries, MessageLog* log)
    : m_providerNumber(WithoutDashes(std::move(number))),
      m_dialNumber(KeepDialCharacters(m_providerNumber)),
      m_password(KeepLoginCharacters(password)),
      m_port(port),
      m_retries(retries),
      m_pauseAfterDial(pauseAfterDial),
      m_pauseAfterPin(pauseAfterPin),
      m_separator(KeepDialCharacters(separator)),
      m_directLine(directLine),
      m_log(log),
      m_traceMask(GetDebugMask()),
      m_portName(std::move(portName)) {}

CPageEngineTAP::~CPageEngineTAP() = default;

void CPageEngineTAP::SetPulseDialing(int32_t pulse) { m_dialMode = pulse != 0 ? "DP" : "DT"; }

// Only 0 and 2 give a speaker command. Other values give an empty string, which adds nothing to
// the dial command.
void CPageEngineTAP::SetSpeakerMode(int32_t mode) {
  m_speaker = mode == 0 ? "M2" : mode == 2 ? "M0" : "";
}

// Room for the counter is made before the split, so that it is included when the pieces are
// measured against the page length. The pieces are queued in text order, and a split without
// pieces queues nothing.
void CPageEngineTAP::QueueAlphaWithBreaks(QueuedPage page, PageLimits limits) {
  Trace(kTraceTap, "In QueueAlphaWithBreaks()");
  char line[48];
  std::snprintf(line, sizeof(line), "Max Page Length = %i", static_cast<int>(limits.MaxPageLength));
  Trace(kTraceTap, line);
  const bool numbered = SendsCounter(page.Features);
  // The split works on the text as given; QueueAlpha then blanks each piece's control bytes.
  SplitText split = SplitPageText(WithCounterRoom(page.Text, page.Features), limits.MaxPageLength, limits.MaxPages);
  for (size_t i = 0; i < split.Pieces.size(); ++i) {
    // Each piece is a copy of the whole page, with the same PIN and features; only the text and
    // the number flag differ.
    QueuedPage piece = page;
    piece.Text = std::move(split.Pieces[i]);
    // The counter goes with the first piece only, so a text split into three pages is numbered
    // once.
    piece.Numbered = (numbered && i == 0) ? 1 : 0;
    QueueAlpha(std::move(piece));
  }
  if (!split.Truncated) Trace(kTraceTap, "Leaving QueueAlphaWithBreaks()");
}

// Cleans the page before it enters the queue, so whatever takes it out finds a PIN of digits only.
// The page is taken by value and moved, which leaves the caller's copy as it was.
void CPageEngineTAP::QueueAlpha(QueuedPage page) {
  Trace(kTraceTap, "In QueueAlpha()");
  page.Pin = KeepDigits(page.Pin);
  page.Text = BlankControlBytes(page.Text);
  // Keeps the lowest bit only: 3 becomes 1 and 2 becomes 0.
  page.Numbered &= 1;
  m_queue.push_back(std::make_unique<QueuedPage>(std::move(page)));
  Trace(kTraceTap, "Leaving QueueAlpha()");
}

// Picks the strings each event carries. The PIN is used only for the three events about a single
// page's exchange and is ignored for the others. The dial command is the last one built, and is
// still empty if nothing has been dialed.
void CPageEngineTAP::ReportError(uint32_t eventId, const std::string& pin) const {
  switch (eventId) {
    case kEventTapPortMissing:
    case kEventTapPortNotOpen:
      return;  // recorded in the pages' work files only
    case kEventTapNoDialtone:
      ReportEvent(eventId, m_providerNumber.c_str(), m_portName.c_str(), m_lastDialCommand.c_str());
      return;
    case kEventTapNoAck:
    case kEventTapChecksum:
    case kEventTapRefused:
      ReportEvent(eventId, m_providerNumber.c_str(), pin.c_str());
      return;
    default:
      ReportEvent(eventId, m_providerNumber.c_str());
      return;
  }
}

void CPageEngineTAP::ReportEvent(uint32_t eventId, const char* first, const char* second, const char* third) {
  std::vector<std::string> strings;
  // The first null ends the list, so a string given after a null is not written.
  for (const char* s : {first, second, third}) {
    if (s == nullptr) break;
    strings.emplace_back(s);
  }
  RegisterGatewayMessageTable();
  // An event that cannot be written anywhere has no other place to go: the caller goes on.
  (void)qvnx::eventlog::ReportEvent(GetEventSourceName(), qvnx::eventlog::kError, 0, eventId, strings);
}

void CPageEngineTAP::Trace(uint32_t bit, std::string_view text) const {
  if ((m_traceMask & bit) == 0) return;
  char prefix[24];
  // The handle value tells the traces of several engines apart. With 64 bits it has at most 20
  // digits, so with the colon, space and final NUL it needs 23 of the 24 bytes.
  std::snprintf(prefix, sizeof(prefix), "%lu: ", static_cast<unsigned long>(HandleValue()));
  // Category 0: the engine has tested its own copy of the mask.
  TraceEvent(kTraceAlways, std::string(prefix).append(text));
}

// SendNumeric sets a cancel scope, so its ten-second pause between dials runs through the branch
// that can end early. The other branch needs the leading `::`, or the method would call itself.
void CPageEngineTAP::PumpMessages(uint32_t ms) {
  // A call thread has no window messages; during a send its pauses end early when the service stops.
  if (qvnx::sync::CancelScopeSet()) {
    qvnx::sync::SleepUnlessCancelled(ms);
  } else {
    ::PumpMessages(ms);
  }
}
