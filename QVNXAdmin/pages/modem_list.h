#pragma once
// The configured modems of the Modems page: CModemList keeps them in order and turns them into, and
// back from, the three parallel "~"-joined lists of the ConnectorConfig (ModemTypeList, PortList,
// InitStringList) that the connector service's modem pool reads at its start
// (QVNXGateway/config/configured_modems.h).
//
// The list owns its records; a record pointer stays valid until the record is deleted or the list is
// destroyed. No part of a record may hold a "~" (the lists would then split into other records); the
// modem dialog keeps it out.

#include <list>
#include <memory>
#include <string>

namespace qvnxadmin {

struct ConfiguredModem {
  std::string type;  // the first field of a Modems.dat line
  std::string port;  // "NONE" or a serial port name such as "COM1"
  std::string init_string;

  bool operator==(const ConfiguredModem&) const = default;
};

struct ModemLists {
  std::string types;
  std::string ports;
  std::string init_strings;
};

class CModemList {
 public:
  // Appends one record per item of the "~"-separated type list. The i-th record takes the i-th port
  // and init string while those lists still hold a "~"; once the port list runs out, later records
  // repeat the last port and init string taken, and the last record takes what is left of both lists.
  // An empty type list gives no records; a type list that ends with "~" keeps its empty last part as a
  // record, so a modem without a type is not lost on the way through the configuration.
  void ParseLists(const std::string& types, const std::string& ports, const std::string& init_strings);
  // The three lists of all records, in list order; parts joined by "~", also empty ones.
  ModemLists JoinLists() const;
  // The port, ": " and the type.
  static std::string GetDisplayText(const ConfiguredModem& modem);

  ConfiguredModem* NewModem();
  ConfiguredModem* AppendModem(const std::string& type, const std::string& port, const std::string& init_string);
  // Unlinks and frees the record when the list holds it; a record of another list is left alone.
  void DeleteModem(const ConfiguredModem* modem);
  void DeleteAll() { modems_.clear(); }
  // Swap with the neighbour; nothing at the head (MoveUp) or the tail (MoveDown).
  void MoveUp(const ConfiguredModem* modem);
  void MoveDown(const ConfiguredModem* modem);

  size_t size() const { return modems_.size(); }
  // Records in list order (valid until the list changes).
  std::list<ConfiguredModem*> Records() const;

 private:
  using List = std::list<std::unique_ptr<ConfiguredModem>>;
  List::iterator Find(const ConfiguredModem* modem);
  List modems_;
};

}  // namespace qvnxadmin
