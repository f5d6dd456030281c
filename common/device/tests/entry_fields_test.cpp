/*
 * Checks how one access-list entry, a protocol word and its fields parted by ":", is split, read
 * and rebuilt. ReadEntry picks the rules from the protocol's EntryLayout and returns nothing when
 * the word does not match. The EntryFields it returns keep the text as written, and their
 * accessors add the layout's initial values at the time of reading. Splitting and interpreting are
 * therefore separate steps, and BuildEntry can restore an entry without defaults creeping into it.
 */
#include "common/device/entry_fields.h"

#include <gtest/gtest.h>

namespace device {
namespace {

using Fields = std::vector<std::string>;

// The first element of All() is the protocol word as it was written, so its case and blanks
// survive. The fields must not be empty, which holds for any entry ReadEntry accepted in these
// cases.
std::string Rebuilt(const EntryFields& fields) {
  return BuildEntry(fields.All().front(), std::span(fields.All()).subspan(1));
}

// Empty fields count, also at the end: "TAP::a::" has four after the word. A plain split cuts at
// each colon, even inside "[::1]", while a host-aware one keeps a bracketed host whole and also
// accepts blanks around the word. If the bracket is not closed, as in "[::1:2775:id", the host
// takes the whole rest.
TEST(ReadEntry, SplitsEachProtocolAndBuildsItBack) {
  struct Case {
    EntryProtocol protocol;
    EntrySplit split;
    const char* entry;
    std::optional<Fields> want;  // nullopt: not an entry of the protocol
  } cases[] = {
      {EntryProtocol::kTap, EntrySplit::kPlain, "TAP:555:2400,8,N,1:pw:3:80", Fields{"TAP", "555", "2400,8,N,1", "pw", "3", "80"}},
      {EntryProtocol::kTap, EntrySplit::kPlain, "tap:555", Fields{"tap", "555"}},
      {EntryProtocol::kTap, EntrySplit::kPlain, "TAP", Fields{"TAP"}},
      {EntryProtocol::kTap, EntrySplit::kPlain, "TAP::a::", Fields{"TAP", "", "a", "", ""}},
      {EntryProtocol::kTap, EntrySplit::kPlain, "TAPX:555", std::nullopt},
      {EntryProtocol::kTap, EntrySplit::kPlain, "", std::nullopt},
      {EntryProtocol::kSnpp, EntrySplit::kPlain, "SNPP:h:444:1:3:u:p:80:extra", Fields{"SNPP", "h", "444", "1", "3", "u", "p", "80", "extra"}},
      {EntryProtocol::kSnpp, EntrySplit::kPlain, " SNPP:h", std::nullopt},
      {EntryProtocol::kSnpp, EntrySplit::kHostAware, " SNPP :h", Fields{" SNPP ", "h"}},
      {EntryProtocol::kWctp, EntrySplit::kPlain, "WCTP:h:80:a(47)b:0:id:code:160", Fields{"WCTP", "h", "80", "a(47)b", "0", "id", "code", "160"}},
      {EntryProtocol::kWctp, EntrySplit::kPlain, "SNPP:h:80", std::nullopt},
      {EntryProtocol::kSmpp, EntrySplit::kPlain, "SMPP:[::1]:2775", Fields{"SMPP", "[", "", "1]", "2775"}},
      {EntryProtocol::kSmpp, EntrySplit::kHostAware, "SMPP:[::1]~9:2775:id", Fields{"SMPP", "[::1]~9", "2775", "id"}},
      {EntryProtocol::kSmpp, EntrySplit::kHostAware, "SMPP:[::1:2775:id", Fields{"SMPP", "[::1:2775:id"}},
      {EntryProtocol::kSmtp, EntrySplit::kPlain, "Smtp:%p@x.example:", Fields{"Smtp", "%p@x.example", ""}},
      // DTMF: the word exactly, each field but the last only with its ":", the last the rest.
      {EntryProtocol::kDtmf, EntrySplit::kPlain, "DTMF:555:8:2:*:#", Fields{"DTMF", "555", "8", "2", "*:#"}},
      {EntryProtocol::kDtmf, EntrySplit::kPlain, "DTMF:555:8:2:", Fields{"DTMF", "555", "8", "2", ""}},
      {EntryProtocol::kDtmf, EntrySplit::kPlain, "DTMF:555:8", Fields{"DTMF", "555"}},
      {EntryProtocol::kDtmf, EntrySplit::kPlain, "DTMF:", Fields{"DTMF"}},
      {EntryProtocol::kDtmf, EntrySplit::kPlain, "DTMF", std::nullopt},
      {EntryProtocol::kDtmf, EntrySplit::kPlain, "dtmf:1:2:3:4", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::optional<EntryFields> got = ReadEntry(c.protocol, c.entry, c.split);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->All(), *c.want);
    const std::string rebuilt = Rebuilt(*got);
    // An entry such as "DTMF:555:8" yields just DTMF and 555, since the 8 has no colon after it.
    // It rebuilds to "DTMF:555", so in this case a matching beginning is all that can be asked
    // for.
    if (LayoutOf(c.protocol).rest_in_last && got->All().size() <= LayoutOf(c.protocol).fields.size()) {
      EXPECT_TRUE(std::string_view(c.entry).starts_with(rebuilt)) << "a field not ended by \":\" is left unread";
    } else {
      EXPECT_EQ(rebuilt, c.entry);
    }
  }
}

// Text gives what was written and Number fills in the initial: the empty port is "" as text but
// 444 as a number. Limit turns a written 0 into -1, yet a missing pages-per-connection field gives
// 1, so leaving the field out and writing 0 mean different things. The flag text "yes" does not
// count as set.
TEST(ReadEntry, MissingFieldsTakeTheLayoutsInitialValues) {
  const EntryFields snpp = *ReadEntry(EntryProtocol::kSnpp, "SNPP:h::yes:0");
  EXPECT_FALSE(snpp.Has(snpp_field::kUser));
  EXPECT_EQ(snpp.Text(snpp_field::kPort), "");
  EXPECT_EQ(snpp.Number(snpp_field::kPort), 444);
  EXPECT_FALSE(snpp.Flag(snpp_field::kTls));
  EXPECT_EQ(snpp.Limit(snpp_field::kPagesPerConnection), -1) << "0 means no limit";
  EXPECT_EQ(snpp.Limit(snpp_field::kMaxLength), -1);
  EXPECT_EQ(ReadEntry(EntryProtocol::kSnpp, "SNPP:h:1:1:3")->Limit(snpp_field::kPagesPerConnection), 3);
  EXPECT_EQ(ReadEntry(EntryProtocol::kSnpp, "SNPP:h:1:1")->Limit(snpp_field::kPagesPerConnection), 1);
  EXPECT_EQ(ReadEntry(EntryProtocol::kWctp, "WCTP:h")->Value(wctp_field::kSenderId), wctp_field::kDefaultSenderId);
  EXPECT_EQ(ReadEntry(EntryProtocol::kSmpp, "SMPP:h::")->Number(smpp_field::kPort), 2000);

  // ReadNumber keeps the caller's value for an empty or missing field, whatever the layout's initial.
  int32_t length = 120;
  EXPECT_FALSE(snpp.ReadNumber(snpp_field::kMaxLength, length));
  // The closing colon makes the maximum length present but empty, which ReadNumber treats like a
  // missing field: it returns false and the caller's 120 stays.
  EXPECT_FALSE(ReadEntry(EntryProtocol::kTap, "TAP:1:300:p:0:")->ReadNumber(tap_field::kMaxLength, length));
  EXPECT_EQ(length, 120);
  // Leading digits are enough, so "8x" succeeds and stores 8.
  EXPECT_TRUE(ReadEntry(EntryProtocol::kTap, "TAP:1:300:p:0:8x")->ReadNumber(tap_field::kMaxLength, length));
  EXPECT_EQ(length, 8);
}

TEST(EntryLayout, WordsSecretsAndPorts) {
  for (const EntryLayout& layout : EntryLayouts()) {
    SCOPED_TRACE(layout.word);
    // Addresses are compared, not contents: both lookups must return the entry of the shared table
    // itself.
    EXPECT_EQ(&LayoutOf(layout.protocol), &layout);
    EXPECT_EQ(LayoutOfWord(layout.word), &layout);
    EXPECT_LE(layout.secret, layout.fields.size());
    // A port number of 0 means the layout has no port field.
    if (layout.port != 0) {
      EXPECT_EQ(layout.Field(layout.port).name, "port");
    }
  }
  EXPECT_EQ(LayoutOfWord("smpp"), &LayoutOf(EntryProtocol::kSmpp));
  EXPECT_EQ(LayoutOfWord("COM1"), nullptr);
}

}  // namespace
}  // namespace device
