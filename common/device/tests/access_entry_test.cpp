/*
 * Checks how access entries are parsed, validated, masked, split into lists and turned into
 * dialled numbers, and how serial settings and WCTP paths are read. Most tests walk a table whose
 * rows give an input and its whole expected outcome, with the input printed on failure. The
 * parsers write into structs the caller owns, so some tests fill these with marker values first,
 * to tell a field left alone from one set to empty.
 */
#include "common/device/access_entry.h"

#include <gtest/gtest.h>

namespace device {
namespace {

TEST(ParseCommSettings, SetsOnlyWhatTheTextGives) {
  struct Case {
    const char* text;
    // In the order Baud, DataBits, Parity, StopBits. Parity is 0 for N, 1 for O, 2 for even and 3
    // for M; stop bits are 0 for "1" and 2 for "2".
    CommSettings want;
  } cases[] = {
      {"1200", {1200, 7, 2, 0}},
      {"2400,8,N,1", {2400, 8, 0, 0}},
      {"9600,8,X,2", {9600, 8, 2, 2}},   // unknown parity leaves even
      {"300,7,M,2,junk", {300, 7, 3, 2}},
      {"300,7,O,3", {300, 7, 1, 0}},     // unknown stop bits leave one
      {"", {0, 7, 2, 0}},                // the page writes an empty field: baud 0
      {"abc,x", {0, 7, 2, 0}},           // non-numeric reads as 0; no second "," ends it
      {"abc,x,N", {0, 0, 2, 0}},         // parity is read only when a "," follows it
      {"99999999999,8,", {INT32_MAX, 8, 2, 0}},
      {"4800,8,e,1", {4800, 8, 2, 0}},   // parity letters are exact
  };
  for (const Case& c : cases) {
    // Fresh for each row, so the defaults show wherever the text does not reach: "1200" sets the
    // baud and leaves 7 data bits, even parity and one stop bit.
    CommSettings got;
    ParseCommSettings(c.text, got);
    EXPECT_EQ(got.Baud, c.want.Baud) << c.text;
    EXPECT_EQ(got.DataBits, c.want.DataBits) << c.text;
    EXPECT_EQ(got.Parity, c.want.Parity) << c.text;
    EXPECT_EQ(got.StopBits, c.want.StopBits) << c.text;
  }
}

TEST(ParseTapEntry, ReadsFieldsOnlyForTap) {
  // Shared by all the calls below, so each step also depends on what the one before it left here.
  TapEntryFields f{"keep", "keep", "keep", "keep"};
  int32_t max_len = -1;
  EXPECT_FALSE(ParseTapEntry("DTMF:555:1:2:*", f, max_len));
  EXPECT_EQ(f.PhoneNumber, "keep");
  EXPECT_EQ(max_len, -1);

  // The protocol word matches in lower case here, whereas ParseDtmfEntry refuses "dtmf".
  EXPECT_TRUE(ParseTapEntry("tap:5551234:2400,8,N,1:pw:3:80", f, max_len));
  EXPECT_EQ(f.PhoneNumber, "5551234");
  EXPECT_EQ(f.PortSettings, "2400,8,N,1");
  EXPECT_EQ(f.Password, "pw");
  EXPECT_EQ(f.MessagesPerCall, "3");
  EXPECT_EQ(max_len, 80);

  // Undoes the 80 read above, so that the next checks can show the value being left alone.
  max_len = -1;
  EXPECT_TRUE(ParseTapEntry("TAP:5551234:300", f, max_len));
  // The previous call left "pw" and "3" in these fields, so empty values prove that a TAP entry
  // clears the fields it lacks; only the maximum length is kept.
  EXPECT_EQ(f.Password, "");
  EXPECT_EQ(f.MessagesPerCall, "");
  EXPECT_EQ(max_len, -1) << "an absent maximum length leaves the value";
  EXPECT_TRUE(ParseTapEntry("TAP:1:300:p:0:", f, max_len));
  EXPECT_EQ(max_len, -1) << "an empty maximum length leaves the value";
}

// The number and the two pauses are taken only when a ":" follows them, while the separator takes
// all the rest, colons included. So "DTMF:5551234:8" sets the number but not the pause "8". The
// result tells only whether the entry starts with "DTMF:", not whether any field was read.
TEST(ParseDtmfEntry, StopsAtAMissingColonKeepingDefaults) {
  struct Case {
    const char* entry;
    bool ok;
    DtmfEntryFields want;
  } cases[] = {
      {"DTMF:5551234:8:2:*", true, {"5551234", "8", "2", "*"}},
      {"DTMF:5551234:8:2:*:#", true, {"5551234", "8", "2", "*:#"}},
      {"DTMF:5551234:8", true, {"5551234", "d1", "d2", "d3"}},
      {"DTMF:5551234", true, {"d0", "d1", "d2", "d3"}},
      {"DTMF:", true, {"d0", "d1", "d2", "d3"}},
      {"DTMF", false, {"d0", "d1", "d2", "d3"}},
      {"dtmf:1:2:3:4", false, {"d0", "d1", "d2", "d3"}},
  };
  for (const Case& c : cases) {
    DtmfEntryFields got{"d0", "d1", "d2", "d3"};
    EXPECT_EQ(ParseDtmfEntry(c.entry, got), c.ok) << c.entry;
    EXPECT_EQ(got.PhoneNumber, c.want.PhoneNumber) << c.entry;
    EXPECT_EQ(got.PauseAfterDial, c.want.PauseAfterDial) << c.entry;
    EXPECT_EQ(got.PauseAfterPin, c.want.PauseAfterPin) << c.entry;
    EXPECT_EQ(got.Separator, c.want.Separator) << c.entry;
  }
}

// The rule puts "9" in front, after dropping area code 555 from a ten-character number, or "1" and
// 555 from an eleven-character one: "15551234567" becomes "1234567", then "91234567". With
// digits_only, punctuation goes before the length is judged, so "1-555-123-4567" ends the same
// way. Any other length keeps its area code, as the nine characters of "555123456" show.
TEST(ApplyDialRule, DropsTheOwnAreaCodeAndPrefixes) {
  struct Case {
    const char* number;
    bool digits_only;
    const char* want;
  } cases[] = {
      {"5551234567", false, "91234567"},
      {"15551234567", false, "91234567"},
      {"1-555-123-4567", true, "91234567"},
      {"(555) 123-4567", true, "91234567"},
      {"4441234567", false, "94441234567"},
      {"25551234567", false, "925551234567"},
      {"555123456", false, "9555123456"},
      {"555,1234567", true, "9555,1234567"},   // "," is kept and counts
      {"5551234567:300", false, "95551234567:300"},
      {"", true, "9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApplyDialRule(c.number, "9", "555", c.digits_only), c.want) << c.number;
}

TEST(AccessList, SplitsAtSemicolonsReadingBarsAsColons) {
  // Empty entries are dropped, so joining a split list does not always give back the original
  // text.
  EXPECT_EQ(SplitAccessList("SNPP:a;;SMTP:b;"), (std::vector<std::string>{"SNPP:a", "SMTP:b"}));
  EXPECT_EQ(SplitAccessList("TAP|5551234"), (std::vector<std::string>{"TAP:5551234"}));
  EXPECT_TRUE(SplitAccessList(";;").empty());
  EXPECT_EQ(JoinAccessList({"SNPP:a", "SMTP:b"}), "SNPP:a;SMTP:b");
}

// Which field is emptied depends on the protocol: counting from the one after the protocol word,
// the third for TAP, the fourth for SMPP and the sixth for SNPP and WCTP. The colons stay, so
// later fields keep their positions. A bracketed host counts as one field despite its colons; if
// the bracket never closes, the fields cannot be told apart and everything after "[" goes.
TEST(MaskAccessEntry, EmptiesOnlyTheSecretField) {
  struct Case {
    const char* entry;
    const char* want;
  } cases[] = {
      {"TAP:5551234:300:secret:0:80", "TAP:5551234:300::0:80"},
      {"tap:5551234:300:secret", "tap:5551234:300:"},
      {"TAP:5551234:300", "TAP:5551234:300"},
      {"SNPP:host:444:1:0:user:secret:160", "SNPP:host:444:1:0:user::160"},
      {"WCTP:host:80:wctp(47)api:0:me:code:160", "WCTP:host:80:wctp(47)api:0:me::160"},
      {"SMPP:host~1:2000:sys:tx~rx:type:src:160", "SMPP:host~1:2000:sys::type:src:160"},
      {"SMTP:%p@x.example:160", "SMTP:%p@x.example:160"},
      {"DTMF:555:8:2:*", "DTMF:555:8:2:*"},
      {"5551234", "5551234"},
      {"", ""},
      // Blanks around the protocol word, a bracketed IPv6 host and an unclosed bracket.
      {" SMPP:127.0.0.1:17699:user:secret::", " SMPP:127.0.0.1:17699:user:::"},
      {"SMPP\t:h:17699:user:secret::", "SMPP\t:h:17699:user:::"},
      {"\tTAP :555:300:secret:0", "\tTAP :555:300::0"},
      {"SMPP:[::1]:17699:user:secret::", "SMPP:[::1]:17699:user:::"},
      {"SMPP:[::1]~9:17699:user:secret::", "SMPP:[::1]~9:17699:user:::"},
      {"SNPP:[fe80::1:444:1:0:user:secret:160", "SNPP:["},
      // No protocol: every field empty, the first too. A direct line with fields: as its TAP entry.
      {"FOO:1:2:secret", ":::"},
      {"secret:5551234", ":"},
      {"COM1:9600:secret:0", "COM1:9600::0"},
      {"COM1", "COM1"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskAccessEntry(c.entry), c.want) << c.entry;
  // Unlike SplitAccessList, masking keeps empty entries and the trailing ";", though bars still
  // come out as colons.
  EXPECT_EQ(MaskAccessList("TAP|555|300|pw|0;;SNPP:h:444:0:0:u:pw:80;"), "TAP:555:300::0;;SNPP:h:444:0:0:u::80;");
  EXPECT_EQ(MaskAccessList("SNPP:h:444:1:0:u:se/cr/et:160"), "SNPP:h:444:1:0:u::160");
  // Slashes inside a secret survive here, so "se/cr/et" leaves "//". Within a device address this
  // keeps the number of "/"-separated fields unchanged.
  EXPECT_EQ(MaskAccessListKeepingSlashes("SNPP:h:444:1:0:u:se/cr/et:160;TAP|5|3|p/w"), "SNPP:h:444:1:0:u://:160;TAP:5:3:/");
  EXPECT_EQ(MaskAccessListKeepingSlashes("FOO:a/b:c"), ":/:");
  // This variant empties bare entries as well, where MaskAccessEntry leaves a text such as
  // "5551234" as it is.
  EXPECT_EQ(MaskAccessListWhole("secret;TAP:5:3:pw;se/cret;X:y"), ";TAP:5:3:;/;:");
}

// The form depends only on how the entry starts and whether it holds a ":", so "SNPP:h:0" is still
// a protocol entry although its port is refused. SMPP length limits apply to each half of a "~"
// pair: "12345678~12345678" passes with eight characters a side, while "~123456789" fails on its
// second half. For the source address only the part before the first "~" counts.
TEST(AccessEntry, FormAndFaultOfEachEntry) {
  struct Case {
    const char* entry;
    EntryForm form;
    EntryFault fault;
  } cases[] = {
      {"5551234", EntryForm::kBare, EntryFault::kNone},
      {"COM2", EntryForm::kBare, EntryFault::kNone},
      {"SMPP", EntryForm::kBare, EntryFault::kNone},
      {"COM2:9600:pw", EntryForm::kDirectLine, EntryFault::kNone},
      {"TAP:5551234", EntryForm::kProtocol, EntryFault::kNone},
      {" smpp\t:h:2775:u:p", EntryForm::kProtocol, EntryFault::kNone},
      {"SNPP:h:0", EntryForm::kProtocol, EntryFault::kBadPort},
      {"SMPP:h:1:u:123456789", EntryForm::kProtocol, EntryFault::kValueTooLong},
      {"SMPP:h:1:u:~123456789", EntryForm::kProtocol, EntryFault::kValueTooLong},
      {"SMPP:h:1:u:12345678~12345678", EntryForm::kProtocol, EntryFault::kNone},
      {"SMPP:h:1:u:p:type~0123456789abc", EntryForm::kProtocol, EntryFault::kValueTooLong},
      {"SMPP:h:1:u:p:t:012345678901234567890", EntryForm::kProtocol, EntryFault::kValueTooLong},
      {"SMPP:h:1:u:p:t:01234567890123456789~5~0~1~1~1", EntryForm::kProtocol, EntryFault::kNone},
      {"SNPP:h:444:0:1:u:0123456789abcdef", EntryForm::kProtocol, EntryFault::kNone},  // no SNPP limit
      {"FOO:1:2", EntryForm::kNoProtocol, EntryFault::kNoProtocol},
      {"S MPP:h:1", EntryForm::kNoProtocol, EntryFault::kNoProtocol},
      {"\xA0SMPP:h:1", EntryForm::kNoProtocol, EntryFault::kNoProtocol},
      {":5551234", EntryForm::kNoProtocol, EntryFault::kNoProtocol},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormOf(c.entry), c.form) << c.entry;
    EXPECT_EQ(CheckAccessEntry(c.entry), c.fault) << c.entry;
  }
}

TEST(WctpPath, SlashesSurviveAsCodes) {
  // The leading "/" is dropped and each later one becomes "(47)", its ASCII code, because a plain
  // "/" would end the field in a device address.
  EXPECT_EQ(EncodeWctpPath("/wctp/api"), "wctp(47)api");
  EXPECT_EQ(EncodeWctpPath("wctp"), "wctp");
  EXPECT_EQ(EncodeWctpPath("//x"), "(47)x");
  // Each path here starts with "/", as the round trip needs: "wctp" and "/wctp" encode alike, so a
  // missing leading slash could not be restored.
  for (std::string path : {"/wctp/api/v1", "/", "//x"})
    EXPECT_EQ("/" + DecodeWctpPath(EncodeWctpPath(path)), path) << "the engine sends \"/\" + the decoded field";
}

}  // namespace
}  // namespace device
