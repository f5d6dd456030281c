/*
 * Checks the conversion of text to octet values and the recognition of device records, with
 * embedded zero bytes as the main edge case.
 */
#include <gtest/gtest.h>

#include "common/directory/octets.h"

namespace {

using qvnx::directory::Value;
using qvnx::directory::ValueType;

TEST(StringToOctetArray, OneBytePerCharacterWithoutTerminator) {
  // The explicit length of 5 keeps the embedded zero, at which a plain literal would end.
  const std::string texts[] = {"", "10.0\r\nSRV1\r\n", std::string("a\0\xff\x80z", 5)};
  for (const std::string& text : texts) {
    // Starts as a string value, so the type has to be replaced as well as the content.
    Value v = Value::String("stale");
    StringToOctetArray(text, v);
    EXPECT_EQ(v.type, ValueType::kOctets);
    EXPECT_EQ(v.text, text);
  }
}

TEST(ReadDeviceRecordOctets, TagMustLeadTheValue) {
  struct Case {
    std::string octets;
    bool want;
    std::string text;
  };
  const Case cases[] = {
      {"QVNXRD:p/a/7/x", true, "QVNXRD:p/a/7/x"},
      {"QVNXRD:", true, "QVNXRD:"},
      {"QVNXRD", false, ""},                                          // shorter than 7 bytes
      {"qvnxrd:p/a/7/x", false, ""},                                  // the tag is case-sensitive
      {"XQVNXRD:p", false, ""},
      {std::string("QVNXRD:p\0/a\0", 12), true, "QVNXRD:p/a"},       // zero bytes are skipped
      {std::string("QVN\0XRD:p/a", 11), false, ""},                  // the first seven bytes decide
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // A rejected value must also clear what the caller's string held before.
    std::string text = "stale";
    EXPECT_EQ(ReadDeviceRecordOctets(c.octets, text), c.want) << c.octets;
    EXPECT_EQ(text, c.text) << c.octets;
  }
}

}  // namespace
