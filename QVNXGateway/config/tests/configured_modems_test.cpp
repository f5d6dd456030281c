#include "QVNXGateway/config/configured_modems.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "QVNXGateway/config/connector_object.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

class RecordingPool : public ModemPoolSink {
 public:
  void AddModem(const std::string& port, const std::string& init) override { added.emplace_back(port, init); }
  Pairs added;
};

TEST(AddConfiguredModems, PairsPortsWithInitStrings) {
  struct Case {
    const char* ports;
    const char* inits;
    Pairs want;
  };
  const Case cases[] = {
      {"COM1~COM2", "ATZ~AT&F", {{"COM1", "ATZ"}, {"COM2", "AT&F"}}},
      {"COM1~COM2", "ATZ", {{"COM1", ""}, {"COM2", "ATZ"}}},
      {"COM1~COM2~COM3", "ATZ", {{"COM1", ""}, {"COM2", ""}, {"COM3", "ATZ"}}},
      {"COM1~COM2~COM3", "ATZ~DIRECT", {{"COM1", "ATZ"}, {"COM2", "ATZ"}, {"COM3", "DIRECT"}}},
      {"COM1", "ATZ~AT&F", {{"COM1", "ATZ~AT&F"}}},
      {"COM1", "", {{"COM1", ""}}},
      {"~COM2", "ATZ~AT&F", {{"", "ATZ"}, {"COM2", "AT&F"}}},
      {"COM1~~COM3", "A~B~C", {{"COM1", "A"}, {"", "B"}, {"COM3", "C"}}},
      {"COM1~", "ATZ~", {{"COM1", "ATZ"}}},                       // the port before a trailing "~" stays
      {"COM1~COM2~", "A~B~", {{"COM1", "A"}, {"COM2", "B"}}},
      {"~", "", {{"", ""}}},
      {"", "ATZ", {}},
  };
  for (const Case& c : cases) {
    RecordingPool pool;
    AddConfiguredModems(c.ports, c.inits, pool);
    EXPECT_EQ(pool.added, c.want) << '"' << c.ports << "\" / \"" << c.inits << '"';
  }
}

TEST(AddressType, LastRoutingListValueWithATypeWins) {
  struct Case {
    std::vector<std::string> values;
    const char* want;
  };
  const Case cases[] = {
      {{}, "PAGE"},
      {{"Local:PAGE:*;1"}, "PAGE"},
      {{"SMS:*;1"}, "SMS"},
      {{"Local:SMS:555*;5"}, "SMS"},
      {{"SMS:*;1", "TXT:*;1"}, "TXT"},
      {{"SMS:*;1", "nocolon", ":x;1"}, "SMS"},  // values without a type leave it
      {{"Local:"}, "Local"},                     // too short to lose "Local:"
      {{"Local:X"}, "PAGE"},
      {{"local:SMS:*;1"}, "local"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddressTypeFromRoutingList(c.values), c.want) << (c.values.empty() ? "" : c.values.back());
  }
}

}  // namespace
