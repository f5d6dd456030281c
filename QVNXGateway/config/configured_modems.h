#pragma once
// The configured modems (PortList and InitStringList) handed to the modem pool at start.

#include <string>
#include <string_view>

// What the configuration needs of the modem pool: one call per configured port, in list order. The
// modem pool (CModemList) implements it.
class ModemPoolSink {
 public:
  virtual ~ModemPoolSink() = default;
  virtual void AddModem(const std::string& port_name, const std::string& init_string) = 0;
};

// Pairs the "~"-separated ports with the "~"-separated init strings and adds each pair to `pool`:
// the i-th port gets the i-th init string; when the init list runs out of "~" first, a port gets the
// init string of the port before it (empty for the first port), and the port after the port list's
// last "~" gets whatever is left of the init list. An empty piece before a "~" is added as an empty
// port name; an empty piece after the last "~" (or an empty port list) adds nothing.
void AddConfiguredModems(std::string_view port_list, std::string_view init_string_list, ModemPoolSink& pool);
