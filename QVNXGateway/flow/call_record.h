#pragma once
// The records of the call list: one CallRecord per queued connection to a service provider, one
// PageRecord per recipient whose text goes out on that call. CallList (call_list.h) allocates and frees
// them; the dispatcher, the call workers and the delivery engines borrow them.
//
// The device values (the CallRecord.Baud, .Password, .Chain ... fields and the PageRecord.PinList,
// .Features, hour masks and .TwoWay fields) come from the device address parsers of common/device,
// whose structs the records extend.
//
// Threads: a call that is taken (Taken != 0) belongs to its worker; the dispatcher and the workers'
// completion steps change Taken and ChainIndex under the process-wide dispatch lock. AccessList,
// Password, MaxPageLength, Baud and MaxPagesPerCall of a queued call change only through CallList,
// which indexes calls by them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVNXGateway/flow/message_record.h"
#include "QVNXGateway/flow/page_fields.h"
#include "QVNXGateway/flow/page_status.h"
#include "common/device/device_address.h"

struct ModemEntry;

// The page fields the engines take (PageFields) and the links to the message and the recipient.
struct PageRecord : device::DevicePageFields, PageFields {
  PageRecord() = default;
  PageRecord(const PageRecord&) = delete;
  PageRecord& operator=(const PageRecord&) = delete;
  // Clears the recipient's page pointer when a recipient is linked.
  ~PageRecord();

  RecipientRecord* Recipient = nullptr;  // not owned; cleared when the recipient is freed
  MessageRecord* Message = nullptr;      // not owned; cleared when the message is freed
};

struct CallRecord : device::DeviceCallFields {
  CallRecord() = default;
  CallRecord(const CallRecord&) = delete;
  CallRecord& operator=(const CallRecord&) = delete;
  ~CallRecord();

  // 0 while no worker has the call; 1 when a network worker has it; for a TAP or DTMF call the
  // address of the ModemEntry lent to its worker (LendModem).
  std::atomic<uintptr_t> Taken{0};
  int32_t ChainIndex = 0;                // the entry of Chain the call is on
  std::vector<std::unique_ptr<PageRecord>> Pages;  // in the order they joined; owned

  bool IsTaken() const { return Taken.load() != 0; }
  void LendModem(ModemEntry* port) { Taken.store(reinterpret_cast<uintptr_t>(port)); }
  // The modem port lent to the call's worker, or none (free, or taken by a network worker).
  ModemEntry* LentModem() const {
    uintptr_t v = Taken.load();
    return v > 1 ? reinterpret_cast<ModemEntry*>(v) : nullptr;
  }
  // The entry the call is on, or "" when ChainIndex lies outside the chain.
  const std::string& CurrentEntry() const;

 private:
  friend class CallList;
  friend class CallQueue;
  uint64_t m_queueSeq = 0;               // arrival number in the queue (0 = not queued)
  std::string m_matchKey;                // key of the matching index ("" = not indexed)
  std::atomic<bool> m_parked{false};     // deleted while the list was locked out; freed by a later sweep
};
