// qvnximpexp: the import/export utility (impexp_entry.h).

#include <cstdio>
#include <string>
#include <vector>

#include "QVNXImpExp/impexp_entry.h"
#include "platform/base/root.h"

int main(int argc, char** argv) {
  // Comes first so that it precedes any file a command creates.
  qvnx::base::ProtectCreatedFiles();
  // With argc 0 the range is empty.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return RunImpExp(args, stdout);
}
