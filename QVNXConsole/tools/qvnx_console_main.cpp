/*
 * Calls ProtectCreatedFiles before RunConsole, whose result becomes the exit status.
 */
#include "QVNXConsole/host/console_app.h"
#include "platform/base/root.h"

int main(int argc, char** argv) {
  qvnx::base::ProtectCreatedFiles();
  return qvnx::console::RunConsole(argc, argv);
}
