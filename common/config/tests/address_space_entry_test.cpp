// The address-space values of a connector: each part read from "[Local:]TYPE:address;cost", and
// written back in the same form.

#include "common/config/address_space_entry.h"

#include <gtest/gtest.h>

namespace config {
namespace {

TEST(AddressSpaceEntry, ReadsEachPartOrNone) {
  struct Row {
    const char* value;
    bool local;
    const char* type;
    const char* address;  // null: no ";" after the type
    const char* cost;
  } rows[] = {
      {"PAGE:*;1", false, "PAGE", "*", "1"},
      {"Local:PAGE:555*;20", true, "PAGE", "555*", "20"},
      {"PAGE:a:b;c;2", false, "PAGE", "a:b", "c;2"},  // the first ";" after the type ends the address
      {"PAGE:;", false, "PAGE", "", ""},
      {"PAGE:*", false, "PAGE", nullptr, ""},
      {"Local:", false, "Local", nullptr, ""},  // "Local:" alone is a type
      {"Local:PAGE", true, "", nullptr, ""},
      {":*;1", false, "", nullptr, ""},
      {"", false, "", nullptr, ""},
  };
  for (const Row& r : rows) {
    const AddressSpaceEntry e = ParseAddressSpaceEntry(r.value);
    EXPECT_EQ(e.local, r.local) << r.value;
    EXPECT_EQ(e.type, r.type) << r.value;
    EXPECT_EQ(e.address.has_value(), r.address != nullptr) << r.value;
    if (r.address != nullptr && e.address) EXPECT_EQ(*e.address, r.address) << r.value;
    EXPECT_EQ(e.cost, r.cost) << r.value;
  }
}

TEST(AddressSpaceEntry, WritesWhatItReads) {
  EXPECT_EQ(FormatAddressSpaceEntry(false, "PAGE", "*", "1"), "PAGE:*;1");
  const std::string local = FormatAddressSpaceEntry(true, "SMS", "555*", "20");
  EXPECT_EQ(local, "Local:SMS:555*;20");
  const AddressSpaceEntry e = ParseAddressSpaceEntry(local);
  EXPECT_TRUE(e.local);
  EXPECT_EQ(e.type, "SMS");
  EXPECT_EQ(e.address.value_or(""), "555*");
  EXPECT_EQ(e.cost, "20");
}

}  // namespace
}  // namespace config
