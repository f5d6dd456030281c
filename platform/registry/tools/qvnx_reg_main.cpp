// qvnx-reg: reads and changes the registry under $QVNX_ROOT (see reg_tool.h).

#include <unistd.h>

#include <iostream>

#include "platform/registry/tools/reg_tool.h"
#include "platform/base/root.h"

int main(int argc, char** argv) {
  qvnx::base::ProtectCreatedFiles();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::istream* in = ::isatty(STDIN_FILENO) ? &std::cin : nullptr;
  return qvnx::registry::RunRegTool(args, std::cout, std::cerr, in);
}
