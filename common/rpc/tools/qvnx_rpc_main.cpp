// qvnx-rpc: see common/rpc/rpc_tool.h.

#include <iostream>

#include "common/rpc/rpc_tool.h"
#include "platform/base/root.h"

// Files are protected before the tool runs; argv[0], the program name, is dropped.
int main(int argc, char** argv) {
  qvnx::base::ProtectCreatedFiles();
  return RunRpcTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
