#pragma once
// The standalone connector "QuorvaneSV" on the test's root, run in console mode as
// "qvnxgateway NOTSERV QuorvaneSV" (killed at destruction if still running, as any BackgroundProgram).
// Install() makes its service entry first; WaitStarted() waits for its start event.

#include <string>

#include "tests/support/program_runner.h"

namespace qvnx::testing {

class ConsoleGateway : public BackgroundProgram {
 public:
  ConsoleGateway();

  // "qvnxgateway RegSVService"; true when it succeeded.
  static bool Install();

  // Waits up to `timeout_ms` of real time for the start event (1034) in the root's event log.
  bool WaitStarted(int timeout_ms = 20000) const;

  // The root's event log ("eventlog/Application.log") as it stands.
  static std::string EventLog();
};

}  // namespace qvnx::testing
