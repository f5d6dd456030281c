/*
 * Feeds menu items to a MenuCallback one by one and checks which of them reach the entry list it
 * was given. Accepted items keep their order and carry the owner set beforehand; refused ones
 * leave no entry.
 */
#include "QVNXConsole/core/callbacks.h"

#include <gtest/gtest.h>

#include "platform/console/wide_text.h"

namespace {

using namespace qvnx::console;

TEST(MenuCallback, KeepsItemsByInsertionPointAndRefusesBadOnes) {
  std::vector<MenuEntry> entries;
  auto* callback = new MenuCallback(&entries);
  // The reference taken here is given back before the entries are read. The vector belongs to the
  // test, so the entries outlive the callback.
  callback->AddRef();
  SnapIn owner;
  callback->set_owner(&owner);
  std::u16string name = AnsiToWide("View Statistics...");
  std::u16string status = AnsiToWide("View statistical information");
  struct Row {
    LPOLESTR name;
    LONG point;
    LONG flags;
    HRESULT want;
  } rows[] = {
      {name.data(), CCM_INSERTIONPOINTID_PRIMARY_TASK, 0, S_OK},
      {nullptr, CCM_INSERTIONPOINTID_PRIMARY_TASK, MF_SEPARATOR, S_OK},
      {nullptr, CCM_INSERTIONPOINTID_PRIMARY_TASK, 0, E_INVALIDARG},
      {name.data(), 0x12345, 0, E_INVALIDARG},
      {name.data(), CCM_INSERTIONPOINTID_PRIMARY_NEW, 0, S_OK},
  };
  // Ids run from 4 to 8, one per row, refused or not. Rows 6 (no name and no separator flag) and 7
  // (unknown insertion point) are refused, so entries[2] comes from the item with id 8.
  LONG id = 4;
  for (const Row& r : rows) {
    CONTEXTMENUITEM item;
    item.strName = r.name;
    item.strStatusBarText = status.data();
    item.lCommandID = id++;
    item.lInsertionPointID = r.point;
    item.fFlags = r.flags;
    EXPECT_EQ(callback->AddItem(&item), r.want) << item.lCommandID;
  }
  callback->Release();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text, "View Statistics...");
  EXPECT_EQ(entries[0].status, "View statistical information");
  EXPECT_EQ(entries[0].command, 4);
  EXPECT_EQ(entries[0].owner, &owner);
  EXPECT_TRUE(entries[1].separator);
  EXPECT_EQ(entries[2].insertion_point, CCM_INSERTIONPOINTID_PRIMARY_NEW);
}

}  // namespace
