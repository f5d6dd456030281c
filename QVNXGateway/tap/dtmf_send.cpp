// CPageEngineTAP::SendNumeric: a numeric page as one dial command whose last digits are the page.
//
// The modem dials the provider, waits the pauses (commas), dials the PIN and the page's digits as tones,
// and then waits for a carrier that never comes. Nothing confirms the page: it counts as delivered when
// the modem has not refused the dial within the time the whole dial string takes. Besides the refusals
// it was always told apart by (NO DIALTONE, NO DIAL TONE, BUSY), ERROR (the modem did not take the
// command) and NO CARRIER (the line dropped before the digits went out) fail the page too.
#include <algorithm>
#include <cstdio>

#include "QVNXGateway/engine/page_text.h"
#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/tap/page_engine_tap.h"
#include "QVNXGateway/tap/tap_codec.h"
#include "QVNXGateway/tap/tap_events.h"
#include "platform/serial/serial_port.h"
#include "platform/sync/cancel.h"

namespace {

constexpr uint32_t kAbandonPauseMs = 10000;
constexpr int32_t kDialSlackSeconds = 15;
// A pause longer than a modem's own longest comma pause (S8 goes to 255 s) is taken as that: it keeps
// the dial string and the wait bounded whatever an entry says.
constexpr int32_t kLongestPauseSeconds = 255;

int32_t Pause(int32_t seconds) { return std::clamp(seconds, 0, kLongestPauseSeconds); }

}  // namespace

void CPageEngineTAP::SendNumeric(QueuedPage page) {
  Trace(kTraceTap, "In SendNumeric()");
  const std::string& pin = page.Pin;
  const std::string& text = page.Text;
  int32_t* const counter = page.Counter;
  int32_t* const pageNumber = page.PageCount;
  PageStatusCell* const status = page.Status;
  const auto fail = [status] {
    if (status != nullptr) status->store(kPageFailed);
  };
  if (m_directLine) {
    ReportError(kEventTapNoDialtone);
    fail();
    return;
  }
  if (m_port == nullptr) {
    ReportError(kEventTapPortMissing);
    fail();
    return;
  }

  const bool numbered = SendsCounter(page.Features) && counter != nullptr;
  std::string digits;
  if (numbered) {
    if (pageNumber != nullptr) *pageNumber = *counter;
    digits = std::to_string(*counter) + m_separator;
  }
  digits += KeepDialDigits(text);

  const int32_t pauseAfterDial = Pause(m_pauseAfterDial);
  const int32_t pauseAfterPin = Pause(m_pauseAfterPin);
  const auto commas = static_cast<int32_t>(std::count(m_dialNumber.begin(), m_dialNumber.end(), ','));
  const uint32_t waitMs = static_cast<uint32_t>(pauseAfterDial + pauseAfterPin + 2 * commas + kDialSlackSeconds) * 1000;

  const qvnx::sync::CancelScope onStop(GetStopEvent());
  (void)m_port->ClearBreak();  // best effort: a port in trouble shows as a missing answer
  Purge(true, true);
  const int attempts = std::max(m_retries, 1);
  int refusal = 0;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (attempt > 1) {
      Write("\r");  // the modem abandons the dial
      PumpMessages(kAbandonPauseMs);
    }
    Purge(true, false);
    m_lastDialCommand = BuildDtmfCommand(m_speaker, m_dialMode, m_dialNumber, pauseAfterDial,
                                         KeepDialCharacters(pin), pauseAfterPin, digits);
    Write(m_lastDialCommand + "\r");
    refusal = WaitForStrings(waitMs, {"NO DIALTONE\r\n", "NO DIAL TONE\r\n", "BUSY\r\n", "ERROR\r\n", "NO CARRIER\r\n"});
    if (refusal == 0) break;
  }

  if (Stopping()) {
    // The wait was cut short, so silence says nothing about the tones: not sent.
    Trace(kTraceTap, "Service stopping: the page is not sent.");
    HangUp();
    fail();
    return;
  }
  if (refusal == 0) {
    if (status != nullptr) status->store(kPageSent);
    HangUp();
    if (numbered) {
      *counter += 1;
      if (*counter >= 1000) *counter = 1;
    }
    return;
  }
  ReportError(refusal == 3 ? kEventTapBusy : refusal == 5 ? kEventTapNoAnswer : kEventTapNoDialtone);
  fail();
}
