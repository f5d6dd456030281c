// CPageEngineTAP: a TAP call: dial, login prompt, login, go-ahead, the pages as blocks, logoff, hang-up.
//
// Reply codes of DoTAPSendBlock (the index of the terminal's answer to a page's last block sent):
//   0 no answer, 1 ACK (accepted), 2 ESC EOT (disconnect), 3 "512" CR NAK (try later),
//   4 RS (refused), 5 NAK (checksum).
#include <cstdio>
#include <string>

#include "QVNXGateway/engine/page_text.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/tap/page_engine_tap.h"
#include "QVNXGateway/tap/tap_codec.h"
#include "QVNXGateway/tap/tap_events.h"
#include "platform/serial/serial_port.h"
#include "platform/sync/cancel.h"

namespace {

using namespace tapchar;

// These values are the 1-based positions in the list DoTAPSendBlock hands to WaitForStrings, with
// 0 for a time-out; change the list and the constants together.
constexpr int kReplyNone = 0;
constexpr int kReplyAck = 1;
constexpr int kReplyDisconnect = 2;
constexpr int kReplyDelay = 3;
constexpr int kReplyRefused = 4;
constexpr int kReplyChecksum = 5;

constexpr uint32_t kSettleMs = 2000;
constexpr uint32_t kDialRetryPauseMs = 15000;
constexpr int kPromptWaits = 6;
constexpr uint32_t kPromptWaitMs = 2000;
constexpr int kLoginAttempts = 6;
constexpr uint32_t kLoginWaitMs = 10000;
constexpr uint32_t kGoAheadWaitMs = 30000;
constexpr int kBlockSends = 3;
constexpr uint32_t kBlockWaitMs = 30000;
constexpr uint32_t kLogoffWaitMs = 5000;

const std::string kAckText(1, kAck);
const std::string kEscEot{kEsc, kEot};
const std::string kDelayText{'5', '1', '2', kCr, kNak};
const std::string kRsText(1, kRs);
const std::string kNakText(1, kNak);
const std::string kGoAhead{kEsc, '[', 'p'};

}  // namespace

// Each pass hangs up, connects and sends from the head of the queue. A page that got no answer, a
// disconnect or a checksum refusal stays at the head, so the next connection starts with it; with
// 2 retries there are at most 3 connections.
void CPageEngineTAP::SendAlpha() {
  Trace(kTraceTap, "In SendAlpha()");
  if (m_port == nullptr) {
    FailAllPages(kEventTapPortNotOpen);
    return;
  }
  const qvnx::sync::CancelScope onStop(GetStopEvent());
  (void)m_port->ClearBreak();  // best effort: a port in trouble shows as a missing answer
  Purge(true, true);
  const int connections = std::max(m_retries, 0) + 1;
  int reply = kReplyAck;
  for (int connection = 0; connection < connections && !m_queue.empty() && !Stopping(); ++connection) {
    HangUp();
    PumpMessages(kSettleMs);
    // Connect has used up its own retries by now, so its failure is final for the whole queue and
    // no further connection is tried.
    if (uint32_t failure = Connect(); failure != 0) {
      if (Stopping()) break;  // cut short by the stop, not refused: the pages fail below, unreported
      FailAllPages(failure);
      return;
    }
    reply = SendPages();
  }
  if (Stopping()) Trace(kTraceTap, "Service stopping: the pages left are not sent.");
  // After ESC EOT the terminal has already ended the session, so there is nobody to log off from.
  if (reply != kReplyDisconnect) DoTAPLogoff();
  for (auto& page : m_queue) {
    if (page->Status != nullptr) page->Status->store(kPageFailed);
  }
  m_queue.clear();
  HangUp();
}

// A failed login or go-ahead has hung up, so the next round dials again. A missing prompt is
// retried by the inner loop, while a failed dial returns at once because DoTAPDial repeats dials
// itself. On a stop the code returned is only a filler, since SendAlpha checks Stopping() before
// reporting it.
uint32_t CPageEngineTAP::Connect() {
  const int tries = std::max(m_retries, 0) + 1;
  uint32_t failure = 0;
  for (int login = 0; login < tries; ++login) {
    bool prompted = false;
    for (int cycle = 1; cycle <= tries && !prompted && !Stopping(); ++cycle) {
      if (uint32_t dial = DoTAPDial(cycle, cycle == 1); dial != 0) return dial;
      prompted = DoTAPAwaitLoginPrompt() == 0;
    }
    if (!prompted) return kEventTapNoPrompt;
    failure = DoTAPLogin();
    if (failure == 0) failure = DoTAPAwaitGoAhead();
    if (failure == 0) return 0;
  }
  return failure;
}

// Only ACK and RS keep the connection going: RS costs just the one page, which is failed and
// removed. Any other reply ends the loop and is returned for SendAlpha to choose between another
// connection and the logoff.
int CPageEngineTAP::SendPages() {
  int reply = kReplyAck;
  while (!m_queue.empty() && (reply == kReplyAck || reply == kReplyRefused) && !Stopping()) {
    // The reference dies with pop_front, which frees the page, so status and event must be dealt
    // with before it.
    QueuedPage& page = *m_queue.front();
    const int32_t status = page.Status != nullptr ? page.Status->load() : kPagePending;
    // A sent status does not skip the page: where queued pages point to one status cell, an
    // earlier piece may have set it and the rest must still go out. A failed piece does stop the
    // pieces after it.
    if (status != kPagePending && status != kPageSent) {
      m_queue.pop_front();  // failed or delayed on an earlier connection: its status stays
      reply = kReplyAck;
      continue;
    }
    reply = DoTAPSendBlock(page.MessageId, page.Pin, PageTextToSend(page));
    if (reply == kReplyNone && Stopping()) break;  // the wait was cut short: the page fails unreported
    switch (reply) {
      case kReplyAck:
        MarkPageSent(page);
        m_queue.pop_front();
        break;
      case kReplyRefused:
        ReportError(kEventTapRefused, page.Pin);
        if (page.Status != nullptr) page.Status->store(kPageFailed);
        m_queue.pop_front();
        break;
      case kReplyDelay:
        if (page.Status != nullptr) page.Status->store(kPageDelayed);
        break;
      case kReplyChecksum:
        ReportError(kEventTapChecksum, page.Pin);
        break;
      default:
        ReportError(kEventTapNoAck, page.Pin);
        break;
    }
  }
  return reply;
}

// Dials until "CONNECT" or until the dials are used up; the code returned reflects the last dial
// only. With 2 retries, busy followed by a connect is a success. The cycle number serves the trace
// alone.
uint32_t CPageEngineTAP::DoTAPDial(int32_t cycle, bool firstOfAttempt) {
  Trace(kTraceTap, "In DoTAPDial()");
  if (m_directLine) return 0;
  const int dials = std::max(m_retries, 1);
  int result = 0;
  for (int dial = 0; dial < dials && !Stopping(); ++dial) {
    // Only the very first dial of a login attempt goes out without the 15 second pause.
    if (dial > 0 || !firstOfAttempt) {
      char line[96];
      std::snprintf(line, sizeof(line), "Doing dial retry %i to ", static_cast<int>(cycle - 1));
      Trace(kTraceTap, line + m_providerNumber);
      ClearErrors();
      PumpMessages(kDialRetryPauseMs);
    }
    Purge(true, false);
    m_lastDialCommand = "AT" + m_speaker + m_dialMode + m_dialNumber;
    Write(m_lastDialCommand + "\r");
    // The modem may spell the missing dial tone either way, hence two entries with the same
    // outcome below. The rest of the "CONNECT" line stays queued until DoTAPAwaitLoginPrompt
    // purges it.
    result = WaitForStrings(static_cast<uint32_t>(m_connectWait) * 1000,
                            {"CONNECT", "NO DIALTONE\r\n", "NO DIAL TONE\r\n", "BUSY\r\n"});
    if (result == 1) break;
  }
  switch (result) {
    case 1:
      PumpMessages(kSettleMs);
      return 0;
    case 2:
    case 3:
      Trace(kTraceTap, "No dialtone.");
      return kEventTapNoDialtone;
    case 4:
      Trace(kTraceTap, "Busy.");
      return kEventTapBusy;
    default:
      Trace(kTraceTap, "No connect message.");
      return kEventTapNoAnswer;
  }
}

uint32_t CPageEngineTAP::DoTAPAwaitLoginPrompt() {
  Trace(kTraceTap, "In DoTAPAwaitLoginPrompt()");
  Purge(true, false);
  ClearErrors();
  for (int wait = 1; wait <= kPromptWaits; ++wait) {
    // The first wait only listens; each later one first sends a CR to draw out the prompt, also
    // when the purge above discarded it. That makes at most five CRs in about 12 seconds.
    if (wait > 1) Write("\r");
    if (WaitForStrings(kPromptWaitMs, {"ID=", "retransmit"}) != 0) {
      PumpMessages(kSettleMs);
      return 0;
    }
  }
  Trace(kTraceTap, "No Login Prompt, hanging up");
  HangUp();
  return kEventTapNoPrompt;
}

uint32_t CPageEngineTAP::DoTAPLogin() {
  Trace(kTraceTap, "In DoTAPLogin()");
  Purge(true, false);
  int answer = 0;
  for (int attempt = 0; attempt < kLoginAttempts; ++attempt) {
    Write(std::string(1, kEsc) + "PG1" + m_password + "\r");
    answer = WaitForStrings(kLoginWaitMs, {kAckText, kEscEot, kNakText});
    // NAK and silence are worth another attempt, up to six; ESC EOT means the terminal is
    // disconnecting, so the loop gives up at once.
    if (answer == 1 || answer == 2) break;
  }
  if (answer == 1) return 0;
  Trace(kTraceTap, "No Login Accepted Signal, hanging up");
  HangUp();
  return kEventTapLoginRefused;
}

// There is no purge here, unlike in the steps before: the go-ahead may already be queued right
// behind the login's ACK, and purging would lose it.
uint32_t CPageEngineTAP::DoTAPAwaitGoAhead() {
  Trace(kTraceTap, "In DoTAPAwaitGoAhead()");
  if (WaitForStrings(kGoAheadWaitMs, {kGoAhead}) != 0) {
    PumpMessages(kSettleMs);
    return 0;
  }
  Trace(kTraceTap, "No Go-Ahead Signal, hanging up");
  HangUp();
  return kEventTapNoGoAhead;
}

// Sends the blocks in order, each only after the one before was acknowledged. If the second of two
// blocks gets NAK three times, the reply is 5 and a later connection sends the page again from its
// first block.
int CPageEngineTAP::DoTAPSendBlock(int32_t messageId, const std::string& pin, const std::string& text) {
  Trace(kTraceTap, "In DoTAPSendBlock()");
  int reply = kReplyNone;
  for (const std::string& block : BuildTapBlocks(pin, text)) {
    for (int send = 1; send <= kBlockSends; ++send) {
      // Drops late bytes, so that an old answer is not taken for the answer to this send.
      Purge(true, false);
      Trace(kTraceTapDetail, block);
      Write(block, /*block=*/true);
      // The delay text ends in NAK, so both match on the same byte and the earlier entry wins: it
      // must stay ahead of the plain NAK.
      reply = WaitForStrings(kBlockWaitMs, {kAckText, kEscEot, kDelayText, kRsText, kNakText});
      char line[64];
      std::snprintf(line, sizeof(line), "On port ID %lu Reply was %i to packed ",
                    static_cast<unsigned long>(HandleValue()), reply);
      Trace(kTraceTap, line + block);
      // Only RS and NAK repeat the block; after silence it is not sent again on this connection.
      if (reply != kReplyRefused && reply != kReplyChecksum) break;
    }
    if (reply != kReplyAck) break;
  }
  if (m_log != nullptr) m_log->LogTAPSendBlock(static_cast<uint32_t>(messageId), static_cast<uint32_t>(reply), m_providerNumber);
  return reply;
}

// The answer is waited for but not looked at, since the hang-up follows either way.
uint32_t CPageEngineTAP::DoTAPLogoff() {
  Trace(kTraceTap, "In DoTAPLogoff()");
  Write(std::string{kEot, kCr});
  WaitForStrings(kLogoffWaitMs, {kRsText, kEscEot});
  return 0;
}

// Writes one work-file result per page but a single event for the whole queue.
void CPageEngineTAP::FailAllPages(uint32_t eventId) {
  for (auto& page : m_queue) {
    if (m_log != nullptr) m_log->LogTAPResult(static_cast<uint32_t>(page->MessageId), eventId, m_providerNumber);
    if (page->Status != nullptr) page->Status->store(kPageFailed);
  }
  m_queue.clear();
  ReportError(eventId);
}
