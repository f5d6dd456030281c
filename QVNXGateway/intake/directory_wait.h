#pragma once
// A directory that does not answer the intake is a passing state: envelopes wait in MTS-OUT until it
// answers again. One error event per outage names the directory and its error (the calling thread's
// last unanswered look-up, mapi::LastUnansweredDirectory); later passes in the same outage add none.
//
// Intake batches only (one at a time, under the process-wide dispatch lock).

// The directory did not answer: the event, when this is a new outage.
void NoteDirectoryUnanswered();
// The directory answered: the outage, if any, is over.
void NoteDirectoryAnswered();
