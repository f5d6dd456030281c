#pragma once
// CPageEngineTAP: delivers the pages of one TAP or DTMF call over one serial port lent by the modem pool
// (QVNXGateway/modem). A TAP call dials the provider's paging terminal with Hayes commands (or uses a
// direct line), logs in and sends every queued page as TAP blocks; a DTMF call sends each numeric page
// at once as one dial command that ends with the page's digits as tones.
//
// Results: every page queued for SendAlpha ends with status 0 (sent), -1 (failed) or -3 (the terminal
// asked to try later), and the queue is empty afterwards; a DTMF page ends with 0 or -1. Failures are
// the events of tap_events.h, reported by the engine itself (error events, provider number first), and
// the work-file blocks of MessageLog::LogTAPSendBlock and LogTAPResult. Nothing is thrown.
//
// Only dial characters reach AT commands (tap_codec.h: KeepDialCharacters): the number, the DTMF PIN
// and the separator are filtered; the TAP password never reaches a trace, an event or a log.
//
// Files: the queue and construction here (page_engine_tap.cpp), the serial helpers (tap_line.cpp), the
// TAP connection (tap_session.cpp), DTMF (dtmf_send.cpp).
//
// Ownership and threads: the port, the page records behind the queued pages' pointers and the message
// log are borrowed; the port stays open when the engine is destroyed (the call thread gives it back to
// the pool). The engine runs on the one call thread that built it; every wait goes through the
// platform/sync clock.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "QVNXGateway/engine/page_engine.h"
#include "QVNXGateway/engine/queued_page.h"
#include "QVNXGateway/events/trace_categories.h"

class MessageLog;
namespace qvnx::serial {
class SerialPort;
}

class CPageEngineTAP : public ModemPageEngine {
 public:
  // `portName`: the lent port's name ("COM1:"); `directLine` 1: no dialling, no hang-up; `port`: the
  // lent open port, or null (every page then fails); `number`: the provider's number ("-" removed
  // here); `retries`: the RetryCounter setting; `log`: may be null. Takes the Debug mask as it is now.
  CPageEngineTAP(std::string portName, int32_t directLine, qvnx::serial::SerialPort* port, std::string number,
                 std::string password, int32_t pauseAfterDial, int32_t pauseAfterPin, std::string separator,
                 int32_t retries, MessageLog* log);
  // Frees the queue (statuses of pages still queued stay as they are); leaves the port open.
  ~CPageEngineTAP() override;
  CPageEngineTAP(const CPageEngineTAP&) = delete;
  CPageEngineTAP& operator=(const CPageEngineTAP&) = delete;

  // Splits the page's text into pages of at most `limits.MaxPageLength` characters (a length below 4
  // counts as 4) that end in "..." while text follows, at most `limits.MaxPages` of them (the rest is
  // dropped); a numbered page (the send-counter feature) carries the counter placeholder on its first
  // piece.
  void QueueAlphaWithBreaks(QueuedPage page, PageLimits limits) override;
  // Appends one page: PIN digits only, control bytes of the text turned into blanks.
  void QueueAlpha(QueuedPage page);
  // Sends the queue over TAP connections (at most retries + 1).
  void SendAlpha() override;
  // Sends one numeric page at once as a dial command and sets its status.
  void SendNumeric(QueuedPage page) override;
  // Non-zero: pulse dialling ("DP"); zero: tone ("DT", the default).
  void SetPulseDialing(int32_t pulse);
  // 0: "M2"; 2: "M0"; anything else: no speaker command (the default).
  void SetSpeakerMode(int32_t mode);

  const std::string& LastDialCommand() const { return m_lastDialCommand; }
  size_t QueueSize() const { return m_queue.size(); }

  // The steps of SendAlpha: 0 or an event id (DoTAPSendBlock: the reply code, see tap_session.cpp).
  uint32_t DoTAPDial(int32_t cycle, bool firstOfAttempt);
  uint32_t DoTAPAwaitLoginPrompt();
  uint32_t DoTAPLogin();
  uint32_t DoTAPAwaitGoAhead();
  int DoTAPSendBlock(int32_t messageId, const std::string& pin, const std::string& text);
  uint32_t DoTAPLogoff();
  void HangUp();
  // True once the service stops during SendAlpha or SendNumeric: their connects, waits and pauses then
  // end at once, the pages left fail without an event, and the hang-up is a DTR drop.
  static bool Stopping();

  // Reads the port every 100 ms until the text received in this wait holds one of `expected` (its
  // 1-based index, the first in list order; bytes after it stay queued) or `timeoutMs` passed (0).
  int WaitForStrings(uint32_t timeoutMs, std::initializer_list<std::string_view> expected);

 private:
  // Dials and logs in: 0, or the event that fails every page (tap_session.cpp).
  uint32_t Connect();
  // Sends pages from the head of the queue until one is not accepted; returns the last reply.
  int SendPages();
  // Every queued page: work-file result with `eventId`, status -1, freed; then ReportError(eventId).
  void FailAllPages(uint32_t eventId);
  // Writes event `eventId` with the strings it takes (1009 and 1010 are not written).
  void ReportError(uint32_t eventId, const std::string& pin = std::string()) const;
  static void ReportEvent(uint32_t eventId, const char* first, const char* second = nullptr,
                          const char* third = nullptr);
  // "%lu: " with the port handle, then `text`, when `bit` is set in the mask taken at construction.
  void Trace(uint32_t bit, std::string_view text) const;
  static void PumpMessages(uint32_t ms);

  // Serial helpers: one whole write (errors ignored), then the error state cleared unless `block`.
  void Write(std::string_view data, bool block = false);
  void Purge(bool receive, bool transmit);
  void ClearErrors();
  uint32_t HandleValue() const;

  std::string m_providerNumber;  // the number without "-" (a direct line's port name): events, logs
  std::string m_dialNumber;      // the same, dial characters only: what reaches AT commands
  std::string m_password;
  std::string m_dialMode = "DT";
  std::string m_speaker;
  qvnx::serial::SerialPort* m_port;
  int32_t m_retries;
  int32_t m_connectWait = 60;
  int32_t m_pauseAfterDial;
  int32_t m_pauseAfterPin;
  std::deque<std::unique_ptr<QueuedPage>> m_queue;
  std::string m_separator;
  int32_t m_directLine;
  MessageLog* m_log;
  uint32_t m_traceMask;
  std::string m_portName;
  std::string m_lastDialCommand;
};
