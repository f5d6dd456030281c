// The shared pieces of the console's interfaces: clipboard format ids, DsObjectNames blocks, control
// sets, the live-object table and the growing global memory stream.

#include <gtest/gtest.h>

#include "platform/console/control_set.h"
#include "platform/console/data_object.h"
#include "platform/console/ds_object_names.h"
#include "platform/console/live_table.h"
#include "platform/console/runtime/console_runtime.h"

namespace {

using namespace qvnx::console;

// Ids are compared with each other and with the lower bound, not with fixed numbers, because they
// depend on what the process registered before.
TEST(ClipboardFormats, SameNameSameIdAcrossCalls) {
  const uint32_t a = RegisterClipboardFormatA("CCF_NODETYPE");
  const uint32_t b = RegisterClipboardFormatA("CCF_DISPLAY_NAME");
  EXPECT_GE(a, 0xC000u);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterClipboardFormatA("CCF_NODETYPE"), a);
  EXPECT_NE(RegisterClipboardFormatA("ccf_nodetype"), a) << "names compare exactly";
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  std::string name;
  ASSERT_TRUE(GetClipboardFormatNameA(b, &name));
  EXPECT_EQ(name, "CCF_DISPLAY_NAME");
  // 42 lies below 0xC000, where no registered id can be.
  EXPECT_FALSE(GetClipboardFormatNameA(42, &name));
}

// The second path holds the single byte 0xE9, so the round trip also covers text outside ASCII.
TEST(DsObjectNames, RoundTripAndDamagedBlocks) {
  const GUID ns = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  const std::vector<DsObject> objects = {{"LDAP://CN=Users,DC=quorvane,DC=test", "container"},
                                         {"LDAP://OU=Caf\xe9,DC=quorvane,DC=test", "organizationalUnit"}};
  std::vector<uint8_t> block = EncodeDsObjectNames(ns, objects);
  std::vector<DsObject> back;
  ASSERT_TRUE(DecodeDsObjectNames(block, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].path, objects[1].path);
  EXPECT_EQ(back[1].class_name, "organizationalUnit");

  // The GUID takes 16 bytes, the count 4 and each object record 16, so two objects need 52 bytes
  // before the names. A cut at 30 ends inside the first record.
  std::vector<uint8_t> short_block(block.begin(), block.begin() + 30);
  EXPECT_FALSE(DecodeDsObjectNames(short_block, back));
  std::vector<uint8_t> bad = block;
  bad[28] = 0xFF;  // the first name's offset points past the end
  bad[29] = 0xFF;
  EXPECT_FALSE(DecodeDsObjectNames(bad, back));
  std::vector<uint8_t> huge_count = block;
  // Byte 19 is the high byte of the little-endian count, which turns 2 into 0x7F000002. The
  // decoder must refuse this instead of trusting the count for its reads.
  huge_count[19] = 0x7F;
  EXPECT_FALSE(DecodeDsObjectNames(huge_count, back));
}

TEST(ControlSet, ValuesByIdAndSelections) {
  ControlSet c;
  // The limit is set before the text, so SetText cuts "Quorvane" to its first five characters.
  c.Add(1001, ControlKind::kEdit, "Name").max_length = 5;
  c.Add(1002, ControlKind::kComboBox, "Type");
  c.SetText(1001, "Quorvane");
  EXPECT_EQ(c.Text(1001), "Quorv") << "an edit field keeps its limit";
  c.SetItems(1002, {"Alpha", "Numeric"}, 1);
  EXPECT_EQ(c.Text(1002), "Numeric");
  c.SetText(1002, "Alpha");
  EXPECT_EQ(c.Get(1002).selection, 0);
  // A text that is not among the items clears the selection to -1.
  c.SetText(1002, "Other");
  EXPECT_EQ(c.Get(1002).selection, -1);
  // Only indexes 0 and 1 exist; selecting 9 leaves an empty text.
  c.Select(1002, 9);
  EXPECT_EQ(c.Text(1002), "");
  // Setting an unknown id must not create a control, and reading it gives an empty text.
  c.SetText(4711, "dropped");
  EXPECT_FALSE(c.Has(4711));
  EXPECT_EQ(c.Text(4711), "");
  c.Enable(1001, false);
  EXPECT_FALSE(c.Enabled(1001));
}

TEST(LiveTable, StaleAndMadeUpIdsFindNothing) {
  LiveTable<int> t;
  int a = 1, b = 2;
  const uint32_t ia = t.Add(&a);
  const uint32_t ib = t.Add(&b);
  EXPECT_NE(ia, 0u);
  EXPECT_NE(ia, ib);
  EXPECT_EQ(t.Find(ib), &b);
  t.Remove(ia);
  EXPECT_EQ(t.Find(ia), nullptr);
  // Adding the same pointer again gives a new id, so an old id held elsewhere cannot come to mean
  // a later object.
  EXPECT_EQ(t.Add(&a) == ia, false) << "ids are not reused";
  EXPECT_EQ(t.Find(0), nullptr);
  EXPECT_EQ(t.Find(reinterpret_cast<uint64_t>(&b)), nullptr);
}

// Three characters and the terminator make four units of two bytes, so the 4-byte block has to
// grow to 8. Byte 7 is the high byte of the terminator.
TEST(GlobalMemory, StreamWritesFromTheStartAndGrows) {
  HGLOBAL block = GlobalAlloc(4);
  HGlobalWriter w(block);
  ASSERT_EQ(w.WriteWide(u"abc"), S_OK);
  EXPECT_EQ(block->bytes.size(), 8u);
  EXPECT_EQ(block->bytes[0], 'a');
  EXPECT_EQ(block->bytes[7], 0);
  GlobalFree(block);
}

}  // namespace
