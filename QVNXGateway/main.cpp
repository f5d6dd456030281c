// The connector program: everything happens in the service shell.

#include <string>
#include <vector>

#include "QVNXGateway/service/service_shell.h"

int main(int argc, char** argv) { return WinMain(std::vector<std::string>(argv + 1, argv + argc)); }
