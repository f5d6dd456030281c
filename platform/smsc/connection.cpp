/*
 * Runs one SMPP connection on a thread of its own: connect with retries, cut the byte stream into
 * PDUs, pass each to the callback, and report the end. Run drives these steps in order, while Send
 * and RequestClose may come from other threads. closing_ is the stop flag that each loop and wait
 * looks at. write_mu_ keeps sending, shutting down and closing the socket apart. Where Send needs
 * outstanding_mu_ too, it takes it inside write_mu_, and that order must be kept.
 */
#include "platform/smsc/connection.h"

#include <algorithm>

#include "platform/base/strings.h"
#include "platform/smsc/pdu_codec.h"
#include "platform/smsc/pdu_fields.h"
#include "platform/sync/clock.h"

namespace qvnx::smsc {

namespace {

constexpr uint32_t kReadWaitMs = 500;
constexpr uint32_t kMaxSequence = 0x7FFFFFFF;

uint64_t NowMs() { return sync::GetClock().MonotonicMs(); }

}  // namespace

Connection::Connection(SxHandle handle, ConnectTarget target, std::shared_ptr<const KitConfig> config,
                       std::shared_ptr<PduLog> log, SxCallback callback, ConnectionOwner* owner)
    : handle_(handle), target_(std::move(target)), config_(std::move(config)), log_(std::move(log)),
      callback_(callback), owner_(owner) {}

Connection::~Connection() { Join(); }

bool Connection::Start() {
  thread_ = sync::Thread::Start([this] { Run(); });
  return thread_ != nullptr;
}

void Connection::OpenGate() {
  std::lock_guard<std::mutex> g(gate_mu_);
  gate_open_ = true;
  gate_cv_.notify_all();
}

void Connection::RequestClose() {
  {
    // The flag is set under gate_mu_ so that a waiter cannot test it, miss the notification and
    // then go to sleep.
    std::lock_guard<std::mutex> g(gate_mu_);
    closing_.store(true);
    gate_cv_.notify_all();
  }
  // Keeps the shutdown from meeting the Close in Run. gate_mu_ is already released, so the two
  // locks are never held together.
  std::lock_guard<std::mutex> g(write_mu_);
  socket_.Shutdown();
}

void Connection::Join() {
  // A thread that joined itself would wait for ever, so a call from a callback returns at once.
  if (thread_ == nullptr || OnOwnThread()) return;
  std::lock_guard<std::mutex> g(join_mu_);
  thread_->Join();
}

bool Connection::OnOwnThread() const { return thread_ != nullptr && thread_->Id() == sync::CurrentThreadId(); }

bool Connection::Finished() const { return thread_ == nullptr || thread_->Finished(); }

bool Connection::WaitGate() {
  std::unique_lock<std::mutex> lock(gate_mu_);
  gate_cv_.wait(lock, [this] { return gate_open_ || closing_.load(); });
  // A requested close wins even when the gate is open as well.
  return !closing_.load();
}

bool Connection::Sleep(uint32_t ms) {
  // Waits in slices of 50 ms against a fixed end, so early wake-ups do no harm. The last slice is
  // not shortened: 120 ms takes about 150.
  uint64_t end = NowMs() + ms;
  while (!closing_.load() && NowMs() < end) {
    std::unique_lock<std::mutex> lock(gate_mu_);
    gate_cv_.wait_for(lock, std::chrono::milliseconds(50), [this] { return closing_.load(); });
  }
  return !closing_.load();
}

// With 3 attempts there are at most three connects and two waits, as none follows the last
// attempt. With 0 attempts nothing is tried and kSxErrSocket is returned.
uint32_t Connection::ConnectWithScheme() {
  uint32_t rc = kSxErrSocket;
  for (uint32_t attempt = 1; attempt <= target_.scheme.attempts; ++attempt) {
    rc = socket_.Connect(target_.host, target_.port, config_->connect_timeout_ms, closing_);
    if (rc == kSxSuccess || closing_.load()) break;
    if (log_->enabled()) {
      log_->Write(handle_, "!", base::Format("connect to %s port %u, attempt %u: %s", target_.host.c_str(),
                                             target_.port, attempt, SxResultText(rc).c_str()));
    }
    if (attempt < target_.scheme.attempts && !Sleep(target_.scheme.interval_ms)) break;
  }
  return rc;
}

void Connection::Run() {
  bool connected = false;
  uint32_t rc = WaitGate() ? ConnectWithScheme() : kSxErrSocket;
  // A close may arrive while the connect succeeds. Then no connect confirmation is sent, and the
  // thread goes straight on to the disconnect confirmation.
  if (rc == kSxSuccess && !closing_.load()) {
    connected = true;
    // Port and up_ are set before the confirmation is delivered, so that the callback can already
    // send and ask for the local port.
    local_port_.store(socket_.LocalPort());
    up_.store(true);
    Deliver(kSxEvConnectConfirm, kSxSuccess);
    rc = ReadLoop();
  }
  {
    // A Send that has passed its up_ check finishes before the socket is closed, and a later one
    // finds up_ false.
    std::lock_guard<std::mutex> g(write_mu_);
    up_.store(false);
    socket_.Close();
  }
  // A requested close outranks whatever error ended the reading, so one of these three reports is
  // made and no more.
  if (closing_.load()) {
    Deliver(kSxEvDisconnectConfirm, kSxSuccess);
  } else if (!connected) {
    Deliver(kSxEvConnectReject, rc);
  } else {
    if (log_->enabled()) log_->Write(handle_, "!", "connection lost: " + SxResultText(rc));
    Deliver(kSxEvDisconnectIndication, rc);
  }
  // Must stay last: the kit then moves this connection out of its live table.
  owner_->ConnectionEnded(handle_);
}

uint32_t Connection::ReadLoop() {
  // Lives across reads, because a PDU may arrive in several pieces.
  std::string buffer;
  while (!closing_.load()) {
    switch (socket_.Read(&buffer, kReadWaitMs)) {
      case KitSocket::ReadResult::kNothing:
        continue;
      case KitSocket::ReadResult::kClosed:
        return kSxErrPeerClosed;
      case KitSocket::ReadResult::kError:
        return kSxErrSocket;
      case KitSocket::ReadResult::kData: {
        uint32_t why = kSxSuccess;
        if (!TakePdus(&buffer, &why)) return why;
        break;
      }
    }
  }
  return kSxSuccess;
}

bool Connection::TakePdus(std::string* buffer, uint32_t* why_closed) {
  while (buffer->size() >= 4 && !closing_.load()) {
    uint32_t length = 0;
    // The length is big-endian: bytes 00 00 00 10 give 16. The cast stops bytes from 0x80 up from
    // being sign-extended.
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<uint8_t>((*buffer)[i]);
    // The length counts the header too. A value of 0 would take nothing off the buffer and loop
    // for ever, and the upper limit bounds how much is gathered for one PDU.
    if (length < kHeaderSize || length > config_->max_pdu_length) {
      // Without a believable length the stream cannot be split into PDUs any more.
      uint32_t sequence = buffer->size() >= kHeaderSize ? ReadHeader(*buffer).sequence : 0;
      if (log_->enabled()) log_->Write(handle_, "!", base::Format("command_length %u: connection closed", length));
      SendNack(sequence, kStatusInvalidCommandLength);
      Deliver(kSxEvReceiveReject, kSxErrPduLength);
      *why_closed = kSxErrPduLength;
      return false;
    }
    // The incomplete PDU stays in the buffer until the next read adds to it.
    if (buffer->size() < length) break;
    std::string pdu = buffer->substr(0, length);
    buffer->erase(0, length);
    HandlePdu(pdu);
  }
  return true;
}

void Connection::HandlePdu(std::string_view bytes) {
  auto pdu = std::make_unique<Dictionary>();
  std::string why;
  uint32_t rc = DecodePdu(bytes, pdu.get(), &why);
  PduHeader header = ReadHeader(bytes);
  bool response = (header.command_id & kResponseBit) != 0;
  if (rc != kSxSuccess) {
    if (log_->enabled()) log_->Write(handle_, "!", "undecodable " + DumpPdu(*pdu) + ": " + why);
    // Only requests are nacked. A generic_nack is itself a response, so answering bad responses
    // could set two peers nacking each other.
    if (!response) {
      SendNack(header.sequence, rc == kSxErrUnknownCommand ? kStatusInvalidCommandId : kStatusInvalidCommandLength);
    }
    Deliver(kSxEvReceiveReject, rc);
    return;
  }
  if (log_->enabled()) log_->Write(handle_, "<", DumpPdu(*pdu));
  if (response && !MatchResponse(header.command_id, header.sequence)) {
    if (log_->enabled()) log_->Write(handle_, "!", "dropped: answers no outstanding request");
    return;
  }
  SxDictio dictio = owner_->AdoptDictio(std::move(pdu));
  if (dictio == 0) {
    Deliver(kSxEvReceiveReject, kSxErrNoMemory);
    return;
  }
  Deliver(kSxEvReceivedPdu, kSxSuccess, dictio);
  // The handle is valid only during the callback. If it is already gone from the table, this does
  // nothing.
  owner_->DropDictio(dictio);
}

bool Connection::MatchResponse(uint32_t command_id, uint32_t sequence) {
  std::lock_guard<std::mutex> g(outstanding_mu_);
  auto it = outstanding_.find(sequence);
  if (it == outstanding_.end()) return false;
  // A generic_nack may answer any request. Any other mismatch leaves the entry in place, so the
  // right response can still match.
  if (command_id != kGenericNack && command_id != (it->second.command_id | kResponseBit)) return false;
  // A late response is forgotten like a timely one but returns false, so HandlePdu drops it.
  bool in_time = NowMs() - it->second.sent_ms <= config_->response_timeout_ms;
  outstanding_.erase(it);
  return in_time;
}

uint32_t Connection::Send(Dictionary& pdu) {
  std::optional<uint32_t> id = pdu.Number(kKeyCommandId);
  if (!id) return kSxErrCommand;
  bool request = (*id & kResponseBit) == 0;
  // Held from numbering to writing, so that sequence numbers go out in rising order.
  std::lock_guard<std::mutex> g(write_mu_);
  if (!up_.load()) return kSxErrNotConnected;
  uint32_t sequence = 0;
  if (request) {
    sequence = next_sequence_;
    pdu.SetNumber(kKeySequenceNumber, kSxTypeLong, sequence);
  } else {
    std::optional<uint32_t> s = pdu.Number(kKeySequenceNumber);
    if (!s) return kSxErrArgument;
    sequence = *s;
  }
  std::string bytes;
  std::string why;
  // Encoding comes before the counter moves on, so a PDU that cannot be encoded uses up no number.
  if (uint32_t rc = EncodePdu(pdu, &bytes, &why); rc != kSxSuccess) {
    if (log_->enabled()) log_->Write(handle_, "!", "not sent: " + why);
    return rc;
  }
  if (request) {
    // After 0x7FFFFFFF the count starts again at 1; 0 is not used for requests.
    next_sequence_ = sequence >= kMaxSequence ? 1 : sequence + 1;
    std::lock_guard<std::mutex> o(outstanding_mu_);
    uint64_t now = NowMs();
    std::erase_if(outstanding_, [&](const auto& e) { return now - e.second.sent_ms > config_->response_timeout_ms; });
    // Recorded before the write, because the reader thread may see the response before Send
    // returns. Expired entries were removed just above, so unanswered requests do not pile up.
    outstanding_[sequence] = Outstanding{*id, now};
  }
  if (log_->enabled()) log_->Write(handle_, ">", DumpPdu(pdu));
  if (socket_.Send(bytes, config_->send_timeout_ms) != kSxSuccess) {
    if (request) {
      std::lock_guard<std::mutex> o(outstanding_mu_);
      outstanding_.erase(sequence);
    }
    // Part of the PDU may be out: the stream is broken, and the reader reports the loss.
    socket_.Shutdown();
    return kSxErrSend;
  }
  return kSxSuccess;
}

void Connection::SendNack(uint32_t sequence, uint32_t status) {
  Dictionary nack;
  nack.SetNumber(kKeyCommandId, kSxTypeLong, kGenericNack);
  nack.SetNumber(kKeyCommandStatus, kSxTypeLong, status);
  nack.SetNumber(kKeySequenceNumber, kSxTypeLong, sequence);
  // A nack that cannot be sent has broken the stream (Send shut it down); the reader reports the loss.
  (void)Send(nack);
}

void Connection::Deliver(uint32_t event, uint32_t result, SxDictio dictio) {
  if (callback_ == nullptr) return;
  // The record is on the stack, so the callback must not keep the pointer. No lock of this class
  // is held here, which lets the callback call Send.
  SxEvent record{event, handle_, dictio, result, 0, 0, 0};
  try {
    callback_(&record);
  } catch (...) {
    // A callback must not throw; the connection goes on regardless.
  }
}

}  // namespace qvnx::smsc
