/*
 * Pins the byte layouts of the one-off, directory and store entry ids and of the search key. Ids
 * are built with a Make function and read back with the matching Parse function; the one-off id is
 * also compared with bytes written out by hand, so a mistake made alike in both directions still
 * shows. The refusal test alters valid ids one detail at a time and hands them to the three
 * parsers.
 */
#include "platform/mapi/entry_ids.h"

#include <gtest/gtest.h>

#include "platform/base/strings.h"

namespace qvnx::mapi {
namespace {

TEST(EntryIds, OneOffHasThePublicLayout) {
  EntryId id = MakeOneOffEntryId({"Ann", "SMTP", "ann@x.org", false});
  // The length is passed because the bytes begin with NUL and a plain C string would come out
  // empty. 43 is 4 flag bytes, 16 of provider uid, 2 of version and 2 of flags, then 4 + 5 + 10
  // for the three terminated strings.
  std::string want("\0\0\0\0\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02"
                   "\0\0\x01\0"
                   "Ann\0SMTP\0ann@x.org\0",
                   43);
  EXPECT_EQ(base::HexEncode(id), base::HexEncode(want));
  OneOffAddress back;
  ASSERT_TRUE(ParseOneOffEntryId(id, back));
  EXPECT_EQ(back.display_name, "Ann");
  EXPECT_EQ(back.address_type, "SMTP");
  EXPECT_EQ(back.address, "ann@x.org");
  EXPECT_FALSE(back.send_rich_info);
  // back still holds "Ann" and false from the first parse, so the empty name and the true flag
  // show that both fields are overwritten.
  ASSERT_TRUE(ParseOneOffEntryId(MakeOneOffEntryId({"", "PAGE", "A/1", true}), back));
  EXPECT_TRUE(back.send_rich_info);
  EXPECT_EQ(back.display_name, "");
}

TEST(EntryIds, DirectoryAndStoreIdsRoundTrip) {
  int32_t type = -1;
  std::string dn;
  EntryId dir = MakeDirectoryEntryId(6, "/o=Org/cn=Recipients/cn=p1");
  EXPECT_EQ(dir.substr(4, 16), std::string(DirectoryProviderUid()));
  ASSERT_TRUE(ParseDirectoryEntryId(dir, type, dn));
  EXPECT_EQ(type, 6);
  EXPECT_EQ(dn, "/o=Org/cn=Recipients/cn=p1");

  StoreObjectId sid;
  ASSERT_TRUE(ParseStoreEntryId(MakeStoreEntryId({StoreObjectKind::kMessage, "MTS-OUT", "abc"}), sid));
  EXPECT_EQ(sid.kind, StoreObjectKind::kMessage);
  EXPECT_EQ(sid.folder, "MTS-OUT");
  EXPECT_EQ(sid.message, "abc");
  ASSERT_TRUE(ParseStoreEntryId(MakeStoreEntryId({StoreObjectKind::kFolder, "MTS-IN", {}}), sid));
  EXPECT_EQ(sid.kind, StoreObjectKind::kFolder);
  EXPECT_EQ(sid.folder, "MTS-IN");
}

TEST(EntryIds, ParsersRefuseOtherLayouts) {
  EntryId one_off = MakeOneOffEntryId({"A", "B", "C", true});
  EntryId dir = MakeDirectoryEntryId(0, "/o=x");
  EntryId msg = MakeStoreEntryId({StoreObjectKind::kMessage, "MTS-OUT", "id"});
  std::string unicode = one_off;
  // Byte 23 is the high half of the little-endian flags word at offset 22, so this sets 0x8000,
  // the Unicode flag.
  unicode[23] = '\x80';
  struct Case {
    const char* label;
    std::string id;
  } cases[] = {
      {"empty", ""},
      {"truncated one-off", one_off.substr(0, one_off.size() - 1)},
      {"one-off with trailing bytes", one_off + "x"},
      {"utf-16 one-off", unicode},
      {"nonzero flags", "\x01" + one_off.substr(1)},
      {"truncated directory id", dir.substr(0, dir.size() - 1)},
      {"message without id", msg.substr(0, msg.size() - 2)},
      {"unknown kind", MakeStoreEntryId({StoreObjectKind::kStore, "", {}}).substr(0, 20) + std::string("\x07\0\0\0", 4)},
  };
  // An id damaged in one layout must not pass as another, so all three parsers see each case.
  for (const Case& c : cases) {
    OneOffAddress a;
    int32_t type = 0;
    std::string dn;
    StoreObjectId sid;
    EXPECT_FALSE(ParseOneOffEntryId(c.id, a)) << c.label;
    EXPECT_FALSE(ParseDirectoryEntryId(c.id, type, dn)) << c.label;
    EXPECT_FALSE(ParseStoreEntryId(c.id, sid)) << c.label;
  }
  // Each layout is only its own.
  int32_t type = 0;
  std::string dn;
  OneOffAddress a;
  EXPECT_FALSE(ParseDirectoryEntryId(one_off, type, dn));
  EXPECT_FALSE(ParseOneOffEntryId(dir, a));
}

TEST(EntryIds, SearchKeyIsUpperCaseWithTerminator) {
  // 17 is the 16 visible characters plus the NUL spelled out in the literal.
  EXPECT_EQ(MakeSearchKey("page", "a/5551212/x"), std::string("PAGE:A/5551212/X\0", 17));
  EXPECT_EQ(MakeSearchKey("SYSTEM", "System Administrator"), std::string("SYSTEM:SYSTEM ADMINISTRATOR\0", 28));
}

}  // namespace
}  // namespace qvnx::mapi
