/*
 * Splits three parallel "~"-joined strings into modem records, keeps those records in order and
 * joins them again. ParseLists and NewModem both add records through AppendModem, which returns
 * the new record's address. That address is the key by which Find, and so DeleteModem, MoveUp and
 * MoveDown, picks a record; a pointer the list does not hold changes nothing.
 */
#include "QVNXAdmin/pages/modem_list.h"

#include <iterator>

namespace qvnxadmin {

namespace {

// Moves the text before the first "~" of `rest` into `item` and drops it with the "~"; false (and
// nothing changed) when `rest` holds no "~".
bool TakeItem(std::string& rest, std::string& item) {
  size_t tilde = rest.find('~');
  if (tilde == std::string::npos) return false;
  item = rest.substr(0, tilde);
  rest.erase(0, tilde + 1);
  return true;
}

}  // namespace

void CModemList::ParseLists(const std::string& types, const std::string& ports, const std::string& init_strings) {
  if (types.empty()) return;
  std::string t = types, p = ports, i = init_strings;
  std::string type, port, init;
  while (TakeItem(t, type)) {
    // The init string list advances only when the port list did. With types "A~B~C", ports
    // "COM1~COM2" and init strings "X~Y", the records are A/COM1/X, then B/COM1/X because "COM2"
    // has no "~" left, then C/COM2/Y from the remainders.
    if (TakeItem(p, port)) TakeItem(i, init);
    AppendModem(type, port, init);
  }
  AppendModem(t, p, i);
}

ModemLists CModemList::JoinLists() const {
  ModemLists out;
  bool first = true;
  for (const auto& m : modems_) {
    if (!first) {
      out.types += '~';
      out.ports += '~';
      out.init_strings += '~';
    }
    first = false;
    out.types += m->type;
    out.ports += m->port;
    out.init_strings += m->init_string;
  }
  return out;
}

std::string CModemList::GetDisplayText(const ConfiguredModem& modem) { return modem.port + ": " + modem.type; }

ConfiguredModem* CModemList::NewModem() { return AppendModem("", "", ""); }

ConfiguredModem* CModemList::AppendModem(const std::string& type, const std::string& port,
                                         const std::string& init_string) {
  modems_.push_back(std::make_unique<ConfiguredModem>(ConfiguredModem{type, port, init_string}));
  return modems_.back().get();
}

CModemList::List::iterator CModemList::Find(const ConfiguredModem* modem) {
  for (auto it = modems_.begin(); it != modems_.end(); ++it) {
    if (it->get() == modem) return it;
  }
  return modems_.end();
}

void CModemList::DeleteModem(const ConfiguredModem* modem) {
  auto it = Find(modem);
  if (it != modems_.end()) modems_.erase(it);
}

void CModemList::MoveUp(const ConfiguredModem* modem) {
  auto it = Find(modem);
  if (it == modems_.end() || it == modems_.begin()) return;
  // This swaps the owning pointers, not the records, so a caller's record pointer still names the
  // same modem after the move.
  std::iter_swap(it, std::prev(it));
}

void CModemList::MoveDown(const ConfiguredModem* modem) {
  auto it = Find(modem);
  if (it == modems_.end() || std::next(it) == modems_.end()) return;
  std::iter_swap(it, std::next(it));
}

std::list<ConfiguredModem*> CModemList::Records() const {
  std::list<ConfiguredModem*> out;
  for (const auto& m : modems_) out.push_back(m.get());
  return out;
}

}  // namespace qvnxadmin
