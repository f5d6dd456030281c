#include "QVNXConsole/host/console_app.h"

int main(int argc, char** argv) { return qvnx::console::RunConsole(argc, argv); }
