/*
 * Hands the arguments after the program name to RunRegsvr and exits with its status.
 */
#include <iostream>

#include "QVNXConsole/tools/regsvr.h"
#include "platform/base/root.h"

int main(int argc, char** argv) {
  qvnx::base::ProtectCreatedFiles();
  return qvnx::console::RunRegsvr(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
