#include "QVNXGateway/log/address_mask.h"

#include <gtest/gtest.h>

namespace {

// Each secret is "PW" (or begins with it), so one search finds any that got through.
TEST(MaskAddressText, NamesThatAreAddressesInAnySpellingLoseTheirSecrets) {
  const std::string tail = "/123//APW/80/0/0/ffffff/ffffff";
  struct Case {
    std::string name;
    std::string shown;
  } const cases[] = {
      // The reader's own spelling, alone or after a type.
      {"A/SMPP:h:1:usr:PW::" + tail, "A/SMPP:h:1:usr:::/123///80/0/0/ffffff/ffffff"},
      {"PAGE:T/SNPP:h:444:0:1:u:PW:80" + tail, "PAGE:T/SNPP:h:444:0:1:u::80/123///80/0/0/ffffff/ffffff"},
      // Other spellings: masked whole, the entries of a protocol keeping all but their secret.
      {"PAGE:a/SMPP:h:1:usr:PW::" + tail, "PAGE:/SMPP:h:1:usr:::////////"},
      {" A/SNPP:h:444:0:1:u:PW:80" + tail, "/SNPP:h:444:0:1:u::80////////"},
      {"PAGE: t/SNPP:h:444:0:1:u:PW:80/1", "PAGE:/SNPP:h:444:0:1:u::80/"},
      {"n/PW/1", "//"},
      // Access entries: of a protocol, a direct line, or with ":" and no protocol word (every field, the
      // first too).
      {"SMPP:h:1:usr:PW", "SMPP:h:1:usr:"},
      {" smpp :h:1:usr:PW", " smpp :h:1:usr:"},
      {"COM1:9600:PW", "COM1:9600:"},
      {"x/PW:5551234" + tail, "/:////////"},
      {"PAGE:PW:5551234", "PAGE::"},
      // Plain names, and names of other address types, stay as they are.
      {"Alice Smith", "Alice Smith"},
      {"Smith, J/Sales", "Smith, J/Sales"},
      {"SMTP:alice@example.com", "SMTP:alice@example.com"},
      {"EX:/o=Org/ou=Site/cn=Recipients/cn=alice", "EX:/o=Org/ou=Site/cn=Recipients/cn=alice"},
      {"PAGE:Alice", "PAGE:Alice"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string shown = logtext::MaskAddressText(c.name);
    EXPECT_EQ(shown, c.shown) << "'" << c.name << "'";
    EXPECT_EQ(shown.find("PW"), std::string::npos) << "'" << c.name << "'";
  }
}

}  // namespace
