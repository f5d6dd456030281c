/*
 * Runs the gateway as a separate process and detects its start by polling the event log text under
 * the root.
 */
#include "tests/integration/console_gateway.h"

#include "platform/base/root.h"
#include "tests/support/text_lines.h"

namespace qvnx::testing {

ConsoleGateway::ConsoleGateway() : BackgroundProgram(QVNX_PROGRAM_QVNXGATEWAY, {"NOTSERV", "QuorvaneSV"}) {}

bool ConsoleGateway::Install() { return RunProgram(QVNX_PROGRAM_QVNXGATEWAY, {"RegSVService"}).exit_code == 0; }

// A failed launch returns false without polling; the tabs make 1034 match a whole field, not part
// of a longer number.
bool ConsoleGateway::WaitStarted(int timeout_ms) const {
  return started() && WaitUntil(timeout_ms, [] { return EventLog().find("\t1034\t") != std::string::npos; });
}

std::string ConsoleGateway::EventLog() {
  return ReadText(base::RootDirectory() / "eventlog" / "Application.log");
}

}  // namespace qvnx::testing
