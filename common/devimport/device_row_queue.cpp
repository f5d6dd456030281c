// The row queue of DeviceContactWriter: each row's request is sent at once, up to kWindow rows are
// outstanding, and the rows are finished (answer taken, failures reported) in the order they came.
// Two outstanding requests may be carried out by the server in either order, so a row whose request
// could touch what a queued row's does waits for the queue to empty first.

#include <string_view>
#include <utility>

#include "common/devimport/device_contact_match.h"
#include "common/devimport/device_contact_writer.h"

namespace devimport {

namespace {

// How many rows may have their requests outstanding at once.
constexpr size_t kWindow = 32;

bool KeysMeet(const std::string& a, const std::string& b) { return a == kAnyRowKey || b == kAnyRowKey || a == b; }

}  // namespace

void DeviceContactWriter::QueueRow(const DeviceImportRow& row, std::function<void()> before,
                                   std::function<void(bool)> done) {
  QueuedRow queued{std::move(before), std::move(done), {}, {}};
  const std::string fault = DeviceImportRowFault(row);
  if (row.Delete || !fault.empty()) {
    // Done alone: after the queued rows and before the next one is started.
    Flush();
    if (queued.before) queued.before();
    bool ok = false;
    if (!fault.empty()) {
      RefuseRow(row.LineNumber, row.DisplayName, fault);
    } else {
      ok = DeleteDeviceContact(row.Container, row.DisplayName);
    }
    if (queued.done) queued.done(ok);
    return;
  }
  queued.started = StartContact(ContactWriteOf(row), queued.keys);
  queued_.push_back(std::move(queued));
  while (queued_.size() > kWindow) FinishOldest();
}

void DeviceContactWriter::Flush() {
  while (!queued_.empty()) FinishOldest();
}

void DeviceContactWriter::FinishOldest() {
  QueuedRow row = std::move(queued_.front());
  queued_.pop_front();
  if (row.before) row.before();
  const bool ok = row.started.then(row.started.request->Wait());
  if (row.done) row.done(ok);
}

void DeviceContactWriter::AwaitRows(RowKeys& keys, RowKeys more) {
  bool meets = false;
  for (const QueuedRow& row : queued_) {
    for (const std::string& theirs : row.keys) {
      for (const std::string& ours : more) meets = meets || KeysMeet(theirs, ours);
    }
  }
  if (meets) Flush();
  keys.insert(keys.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

void DeviceContactWriter::AwaitRowsNamed(RowKeys& keys, const std::string& displayName) {
  AwaitRows(keys, {RowKey('n', displayName)});
}

void DeviceContactWriter::AwaitRowsWriting(RowKeys& keys, const ContactWrite& w, const ContactTexts& texts) {
  RowKeys more = {RowKey('t', texts.targetAddress)};
  if (!w.alias.empty()) more.push_back(RowKey('a', w.alias));
  if (!texts.legacyExchangeDn.empty()) more.push_back(RowKey('l', texts.legacyExchangeDn));
  AwaitRows(keys, std::move(more));
}

}  // namespace devimport
