#include <iostream>

#include "QVNXConsole/tools/regsvr.h"

int main(int argc, char** argv) {
  return qvnx::console::RunRegsvr(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
