/*
 * Passes the arguments after the program name to RunScCommand and returns its result.
 */
#include <iostream>

#include "platform/service/sc_command.h"
#include "platform/base/root.h"

int main(int argc, char** argv) {
  qvnx::base::ProtectCreatedFiles();
  return qvnx::service::RunScCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
