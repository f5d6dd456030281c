/*
 * Keeps the table of functions that the service shell calls, held in the process-wide state. Table
 * is the single way to it, and both the setter and the getter go through it. Nothing here takes a
 * lock around the assignments.
 */
#include "QVNXGateway/service/gateway_hooks.h"

#include "QVNXGateway/config/registry_readers.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/process/service_process.h"

namespace {

GatewayHooks Defaults() {
  GatewayHooks h;
  h.service_startup = [] { return S_OK; };
  h.gateway_shutdown = [] {};
  h.gw_main = [] {
    uint32_t code = 0;
    (void)WaitForStop(qvnx::sync::kInfinite, &code);  // no events: E_FAIL and a stop, as a stop would
  };
  h.wait_for_new_mail_threads = [] { return S_OK; };
  h.register_class_objects = [] { return S_OK; };
  h.revoke_class_objects = [] {};
  h.write_standalone_defaults = [] { return WriteStandaloneDefaults(); };
  return h;
}

GatewayHooks& Table() { return Process().wiring.hooks.Get(Defaults); }

template <typename F>
void Take(F& into, const F& from, const F& fallback) {
  // An empty std::function tests false, and calling one would throw, so the fallback keeps every
  // member callable.
  into = from ? from : fallback;
}

}  // namespace

// Replaces the whole table: a member left empty returns to its default, even if an earlier call
// had installed something there.
void SetGatewayHooks(const GatewayHooks& hooks) {
  GatewayHooks d = Defaults();
  GatewayHooks& t = Table();
  Take(t.service_startup, hooks.service_startup, d.service_startup);
  Take(t.gateway_shutdown, hooks.gateway_shutdown, d.gateway_shutdown);
  Take(t.gw_main, hooks.gw_main, d.gw_main);
  Take(t.wait_for_new_mail_threads, hooks.wait_for_new_mail_threads, d.wait_for_new_mail_threads);
  Take(t.register_class_objects, hooks.register_class_objects, d.register_class_objects);
  Take(t.revoke_class_objects, hooks.revoke_class_objects, d.revoke_class_objects);
  Take(t.write_standalone_defaults, hooks.write_standalone_defaults, d.write_standalone_defaults);
}

// Returns a reference to the live table, so a later SetGatewayHooks shows through it.
const GatewayHooks& GetGatewayHooks() { return Table(); }
