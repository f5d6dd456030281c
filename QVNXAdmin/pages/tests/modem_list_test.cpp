// The configured modems: the three "~"-joined configuration lists into records and back, and the
// list's editing operations.

#include "QVNXAdmin/pages/modem_list.h"

#include <gtest/gtest.h>

#include "QVNXGateway/config/configured_modems.h"

namespace qvnxadmin {
namespace {

// Copies the records by value, because the list hands out pointers. The tests can then compare
// whole vectors with literal records, and the copy stays as it was when the list changes
// afterwards.
std::vector<ConfiguredModem> Records(const CModemList& list) {
  std::vector<ConfiguredModem> out;
  for (const ConfiguredModem* m : list.Records()) out.push_back(*m);
  return out;
}

// The type list decides how many modems there are, so an empty one yields none even when a port is
// given. Parts that run short leave the earlier modems empty, and the last modem takes what
// remains. With types "A~B", ports "COM1" and inits "X~Y", A gets neither port nor init string,
// and B gets "COM1" and the unsplit "X~Y".
TEST(CModemList, ParsesTheThreeLists) {
  struct Case {
    const char* label;
    const char *types, *ports, *inits;
    std::vector<ConfiguredModem> want;
  } cases[] = {
      {"parallel lists", "A~B", "COM1~COM2", "ATZ~AT&F", {{"A", "COM1", "ATZ"}, {"B", "COM2", "AT&F"}}},
      {"no modems", "", "COM1", "ATZ", {}},
      {"one modem", "A", "COM1", "ATZ", {{"A", "COM1", "ATZ"}}},
      {"short port list", "A~B", "COM1", "X~Y", {{"A", "", ""}, {"B", "COM1", "X~Y"}}},
      {"short init list", "A~B~C", "COM1~COM2~COM3", "X", {{"A", "COM1", ""}, {"B", "COM2", ""}, {"C", "COM3", "X"}}},
      {"empty parts kept", "A~B", "COM1~COM2", "~ATZ", {{"A", "COM1", ""}, {"B", "COM2", "ATZ"}}},
      // A modem without a type is kept (its port still serves the service's modem pool).
      {"trailing ~ keeps the empty last part", "A~", "COM1~COM2", "X~Y", {{"A", "COM1", "X"}, {"", "COM2", "Y"}}},
  };
  for (const Case& c : cases) {
    CModemList list;
    list.ParseLists(c.types, c.ports, c.inits);
    EXPECT_EQ(Records(list), c.want) << c.label;
  }
}

TEST(CModemList, JoinsPartsInOrderAndRoundTrips) {
  // The first modem has no init string, yet its place must be kept: without the leading "~" in
  // "~ATZ" the string would move to modem A on the next load.
  CModemList list;
  list.AppendModem("A", "COM1", "");
  list.AppendModem("B", "COM2", "ATZ");
  ModemLists joined = list.JoinLists();
  EXPECT_EQ(joined.types, "A~B");
  EXPECT_EQ(joined.ports, "COM1~COM2");
  EXPECT_EQ(joined.init_strings, "~ATZ");

  for (const char* types : {"A~B", "A~", "~B", "A"}) {
    CModemList in;
    in.ParseLists(types, "COM1~COM2", "X~Y");
    ModemLists out = in.JoinLists();
    // The comparison is between two parses, not between texts: whatever records the first parse
    // made of uneven lists, joining and parsing them again must give the same ones.
    CModemList again;
    again.ParseLists(out.types, out.ports, out.init_strings);
    EXPECT_EQ(Records(again), Records(in)) << types;
  }
  EXPECT_EQ(CModemList().JoinLists().types, "");
}

// What the page writes is what the service's modem pool reads: one modem per port, same init string.
TEST(CModemList, JoinedListsFeedTheServiceModemPool) {
  // Stands in for the service's pool. The sink receives a port and an init string but no type, so
  // the records are stored with an empty type and the expected ones have it empty too.
  struct Pool : ModemPoolSink {
    void AddModem(const std::string& port, const std::string& init) override { added.push_back({"", port, init}); }
    std::vector<ConfiguredModem> added;
  } pool;
  CModemList list;
  list.AppendModem("Hayes", "COM3", "AT&F");
  list.AppendModem("", "COM1", "");
  // The comma must come through intact, since "~" is what separates modems. A modem on port NONE
  // is handed to the pool like the others.
  list.AppendModem("USR", "NONE", "ATZ,S0=0");
  ModemLists joined = list.JoinLists();
  AddConfiguredModems(joined.ports, joined.init_strings, pool);
  std::vector<ConfiguredModem> want = {{"", "COM3", "AT&F"}, {"", "COM1", ""}, {"", "NONE", "ATZ,S0=0"}};
  EXPECT_EQ(pool.added, want);
}

TEST(CModemList, MovesAndDeletes) {
  CModemList list;
  ConfiguredModem* a = list.AppendModem("A", "COM1", "");
  ConfiguredModem* b = list.AppendModem("B", "COM2", "");
  // NewModem puts its record at the end with an empty type, hence "A~B~" below.
  ConfiguredModem* c = list.NewModem();
  EXPECT_EQ(CModemList::GetDisplayText(*a), "COM1: A");
  list.MoveUp(a);    // head: nothing
  list.MoveDown(c);  // tail: nothing
  EXPECT_EQ(list.JoinLists().types, "A~B~");
  // The order goes from A, B, c to A, c, B, and then to c, A, B. The pointers taken at the start
  // are still used after the moves, so reordering must not invalidate them.
  list.MoveUp(c);
  list.MoveDown(a);
  EXPECT_EQ(list.JoinLists().types, "~A~B");
  list.DeleteModem(b);
  EXPECT_EQ(list.JoinLists().types, "~A");
  // Deleting a record that is not in the list must leave the list alone: c and A remain, so the
  // size stays 2.
  ConfiguredModem stranger;
  list.DeleteModem(&stranger);
  EXPECT_EQ(list.size(), 2u);
  list.DeleteAll();
  EXPECT_EQ(list.size(), 0u);
}

}  // namespace
}  // namespace qvnxadmin
