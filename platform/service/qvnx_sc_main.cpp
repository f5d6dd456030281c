#include <iostream>

#include "platform/service/sc_command.h"

int main(int argc, char** argv) {
  return qvnx::service::RunScCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
