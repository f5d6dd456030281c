// The connector program: everything happens in the service shell; the hooks hand it the gateway's work.

#include <string>
#include <vector>

#include "QVNXGateway/com/class_objects.h"
#include "QVNXGateway/service/gateway_hooks.h"
#include "QVNXGateway/service/service_shell.h"

int main(int argc, char** argv) {
  GatewayHooks hooks;
  hooks.register_class_objects = [] { return RegisterClassObjects(); };
  hooks.revoke_class_objects = [] { RevokeClassObjects(); };
  SetGatewayHooks(hooks);
  return WinMain(std::vector<std::string>(argv + 1, argv + argc));
}
