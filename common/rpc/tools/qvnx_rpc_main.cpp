// qvnx-rpc: see common/rpc/rpc_tool.h.

#include <iostream>

#include "common/rpc/rpc_tool.h"

int main(int argc, char** argv) {
  return RunRpcTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
