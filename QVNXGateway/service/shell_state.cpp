/*
 * Gives the service shell access to its section of the process-wide state.
 */
#include "QVNXGateway/service/service_shell.h"

ShellState& Shell() { return Process().shell; }
