/*
 * Walks the port list and the init string list side by side and hands the pairs to the pool.
 */
#include "QVNXGateway/config/configured_modems.h"

void AddConfiguredModems(std::string_view port_list, std::string_view init_string_list, ModemPoolSink& pool) {
  std::string_view ports = port_list;
  std::string_view inits = init_string_list;
  std::string init;
  // With ports "COM1~COM2~COM3" and inits "A~B", COM1 gets "A", COM2 gets "A" again because no "~"
  // follows "B", and COM3 gets the rest, "B".
  for (size_t cut = ports.find('~'); cut != std::string_view::npos; cut = ports.find('~')) {
    std::string port(ports.substr(0, cut));
    ports.remove_prefix(cut + 1);
    size_t init_cut = inits.find('~');
    if (init_cut != std::string_view::npos) {
      init.assign(inits.substr(0, init_cut));
      inits.remove_prefix(init_cut + 1);
    }
    // Every port before a "~" is added, the last one before a trailing "~" included.
    pool.AddModem(port, init);
  }
  if (!ports.empty()) pool.AddModem(std::string(ports), std::string(inits));
}
