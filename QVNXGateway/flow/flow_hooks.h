#pragma once
// Seams between the message flow and neighbours that the service wires at start-up: the message log
// (result lines, work files), the delivery reports of the gateway link. An empty hook does nothing,
// so the lists work on their own (tests, or a service that runs without Exchange).
//
// Hooks run on the caller's thread with the list's busy flag held where the list's contract says so;
// they must not call back into the list that runs them.

#include <functional>

struct MessageRecord;
struct PageRecord;

struct MessageListHooks {
  // MessageLog::LogMessage: the result lines of a finished message (list lock held).
  std::function<void(const MessageRecord&)> LogMessage;
  // MessageLog::CleanupLogFiles, after every finished message (no list lock).
  std::function<void()> CleanupLogFiles;
  // SendDeliveryReports of the gateway link, for messages that came with an envelope while the
  // send-NDR setting is on (list lock held; for the messages a call worker completes, after its
  // completion step, without the list's or the dispatch lock: MessageList::WriteReports). Messages
  // completed together have their reports written on several threads at once: the hook must be safe
  // to run for different messages at the same time.
  std::function<void(const MessageRecord&)> SendDeliveryReports;
};

struct CallListHooks {
  // MessageLog::WriteWorkFile: the work file of a page that was queued (call-list lock held).
  std::function<void(const PageRecord&)> WriteWorkFile;
  // MessageLog::CloseWorkFile: for each page of a call that is deleted (no lock).
  std::function<void(const PageRecord&)> CloseWorkFile;
};
