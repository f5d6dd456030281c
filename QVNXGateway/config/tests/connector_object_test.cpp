/*
 * Checks two helpers of the connector object reader by table: the address type taken from
 * routingList values, and the text taken from an octet string.
 */
#include "QVNXGateway/config/connector_object.h"

#include <gtest/gtest.h>

#include "platform/directory/directory.h"

namespace {

using qvnx::directory::Value;

TEST(AddressType, LastRoutingListValueWithATypeWins) {
  struct Case {
    std::vector<std::string> values;
    const char* want;
  };
  // A leading "Local:" is dropped when more text follows, and the type is what stands before the
  // next colon: "Local:X" leaves "X", which has none, so "PAGE" stays. The prefix is
  // case-sensitive.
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

TEST(OctetsToText, OnlyOctetStringsGiveText) {
  struct Case {
    Value value;
    std::string want;
  };
  // The explicit length 9 keeps the zero byte and the "x" after it. Other value types must clear
  // the old text.
  const Case cases[] = {
      {Value::Octets(std::string("10.0\r\n\xE9\0x", 9)), std::string("10.0\r\n\xE9\0x", 9)},
      {Value::Octets(""), ""},
      {Value::String("10.0\r\n"), ""},
      {Value::Integer(10), ""},
  };
  for (const Case& c : cases) {
    std::string text = "old";
    OctetsToText(c.value, text);
    EXPECT_EQ(text, c.want);
  }
}

}  // namespace
