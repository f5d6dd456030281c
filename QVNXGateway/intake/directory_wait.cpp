/*
 * One flag in the process-wide intake state folds repeated unanswered look-ups into a single error
 * event, and clearing it arms the next one.
 */
#include "QVNXGateway/intake/directory_wait.h"

#include <string>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_ids.h"
#include "QVNXGateway/process/process_state.h"
#include "platform/mapi/directory_address_source.h"

void NoteDirectoryUnanswered() {
  // The exchange tests and sets in one step, so only the call that turns the flag on reports.
  if (Process().intake.directory_unanswered.exchange(true)) return;
  const std::string why = qvnx::mapi::LastUnansweredDirectory();
  const std::string text = "The directory does not answer" + (why.empty() ? std::string() : " (" + why + ")") +
                           "; envelopes wait in MTS-OUT and are taken once it answers again.";
  ReportErrorEvent(kEventText, text.c_str());
}

void NoteDirectoryAnswered() { Process().intake.directory_unanswered.store(false); }
