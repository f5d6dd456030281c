#include "QVNXGateway/service/service_shell.h"

ShellState& Shell() {
  static ShellState* state = new ShellState();  // never freed: threads may outlive main
  return *state;
}
