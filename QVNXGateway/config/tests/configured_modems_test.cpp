/*
 * Runs AddConfiguredModems on "~"-separated port and init lists and compares what it hands to a
 * recording sink, in order, with the expected pairs. The lists need not be equally long: the last
 * port takes what is left of the init list, so a single port gets "ATZ~AT&F" whole.
 */
#include "QVNXGateway/config/configured_modems.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>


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
  // With fewer init strings than ports the last port still gets the last string: "ATZ" for two
  // ports leaves COM1 empty, and "ATZ~DIRECT" for three gives ATZ, ATZ, DIRECT.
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

}  // namespace
