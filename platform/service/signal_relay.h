#pragma once
// Signals turned into ordinary events: the handler installed for each relayed signal only writes the
// signal number into a process-wide pipe; one reader thread takes them with Next() and acts on them as
// normal code. Wake() puts a 0 into the same pipe, so a reader can also be woken for other reasons.
//
// Thread-safety: Install, Wake and RestoreDefault may be called from any thread; Next() by one reader.

#include <initializer_list>

namespace qvnx::service::relay {

// Installs the relaying handler for each of `signals` (keeps earlier ones). False when the pipe or a
// handler cannot be set up.
bool Install(std::initializer_list<int> signals);

// Blocks until a relayed signal or a wake-up arrives: the signal number, or 0 for a wake-up.
int Next();

// Wakes the reader (Next returns 0).
void Wake();

// Gives `signo` back its default handling and raises it in the calling thread (for events that the
// program leaves to the system: the process ends as it would without a handler).
void RaiseWithDefault(int signo);

}  // namespace qvnx::service::relay
