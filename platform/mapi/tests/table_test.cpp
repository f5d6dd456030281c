/*
 * Checks how a table turns the keys and rows of its source into what a caller reads through
 * columns, cursor and restriction. The tests use either a fixed list of rows or a source backed by
 * a map that they change while the table is open. The table takes the list of keys first and asks
 * for each row when it is read, so a row can vanish in between. A seek to the beginning makes it
 * take the keys anew. Expected rows are compared by their entry ids alone.
 */
#include "platform/mapi/table.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {
namespace {

// A source whose rows can change under the table, to see when the table notices.
class ChangingSource final : public TableSource {
 public:
  // The map belongs to the test and must outlive the table, which owns only the source. Changing
  // it directly is how a test alters rows behind the table's back.
  std::map<std::string, PropList>* rows;
  // Collects the column list of each Row call; null when a test doesn't look at it.
  std::vector<std::vector<PropTag>>* needed_seen;
  HRESULT Keys(std::vector<std::string>& keys) override {
    keys.clear();
    for (const auto& [k, v] : *rows) keys.push_back(k);
    return S_OK;
  }
  // A null `needed` means that all properties are wanted. The list is only recorded: the whole row
  // is returned in any case, and the table picks the columns. The not-found result for a missing
  // key is what makes the table skip a deleted row.
  HRESULT Row(const std::string& key, const std::vector<PropTag>* needed, PropList& row) override {
    if (needed_seen != nullptr && needed != nullptr) needed_seen->push_back(*needed);
    auto it = rows->find(key);
    if (it == rows->end()) return MAPI_E_NOT_FOUND;
    row = it->second;
    return S_OK;
  }
};

PropList Row(const std::string& id, int32_t n) {
  return {PropValue::Binary(PR_ENTRYID, id), PropValue::Long(PR_PRIORITY, n), PropValue::String(PR_SUBJECT, id)};
}

std::vector<std::string> Ids(const RowSet& rows) {
  std::vector<std::string> out;
  // A row without an entry id becomes `?`, so a comparison fails with a readable value instead of
  // following a null pointer.
  for (const PropList& r : rows) out.push_back(FindProp(r, PR_ENTRYID) ? FindProp(r, PR_ENTRYID)->s : "?");
  return out;
}

TEST(Table, ColumnsCursorAndSeek) {
  Table t(MakeFixedTableSource({Row("a", 1), Row("b", 2), Row("c", 3)}));
  RowSet rows;
  // Without SetColumns every property comes back.
  ASSERT_EQ(t.QueryRows(1, 0, rows), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size(), 3u);

  // Setting columns doesn't move the cursor: one row was read before, so the next query goes on
  // with `b`.
  ASSERT_EQ(t.SetColumns({PR_ENTRYID, PR_BODY}, TBL_BATCH), S_OK);
  ASSERT_EQ(t.QueryRows(10, 0, rows), S_OK);
  EXPECT_EQ(Ids(rows), (std::vector<std::string>{"b", "c"}));
  ASSERT_EQ(rows[0].size(), 2u);
  // A column that the row lacks keeps its place in the row. Its tag has the property's id with the
  // type PT_ERROR, and the reason is in `l`.
  EXPECT_EQ(rows[0][1].tag, PROP_TAG(PT_ERROR, PROP_ID(PR_BODY)));
  EXPECT_EQ(rows[0][1].l, MAPI_E_NOT_FOUND);

  // Reading at the end succeeds with no rows, which is how a caller knows to stop. Asking for zero
  // rows is an error instead.
  ASSERT_EQ(t.QueryRows(10, 0, rows), S_OK);
  EXPECT_TRUE(rows.empty()) << "at the end";
  EXPECT_EQ(t.QueryRows(0, 0, rows), MAPI_E_INVALID_PARAMETER);

  int32_t sought = 0;
  ASSERT_EQ(t.SeekRow(BOOKMARK_BEGINNING, 1, &sought), S_OK);
  EXPECT_EQ(sought, 1);
  ASSERT_EQ(t.QueryRows(1, 0, rows), S_OK);
  EXPECT_EQ(Ids(rows), std::vector<std::string>{"b"});
  // After the seek to row 1 and a read of one row the cursor stands at 2. Going back 5 stops at
  // the first row, so `sought` reports the -2 really moved.
  ASSERT_EQ(t.SeekRow(BOOKMARK_CURRENT, -5, &sought), S_OK);
  EXPECT_EQ(sought, -2);
  ASSERT_EQ(t.SeekRow(BOOKMARK_END, 0, &sought), S_OK);
  ASSERT_EQ(t.QueryRows(5, 0, rows), S_OK);
  EXPECT_TRUE(rows.empty());
  uint32_t count = 0;
  ASSERT_EQ(t.GetRowCount(0, count), S_OK);
  EXPECT_EQ(count, 3u);
}

TEST(Table, RowsAddedOrDeletedShowAfterSeekToBeginning) {
  std::map<std::string, PropList> rows = {{"a", Row("a", 1)}, {"b", Row("b", 2)}};
  auto source = std::make_unique<ChangingSource>();
  source->rows = &rows;
  source->needed_seen = nullptr;
  Table t(std::move(source));
  ASSERT_EQ(t.SetColumns({PR_ENTRYID}, 0), S_OK);

  rows["c"] = Row("c", 3);  // added after the table was opened
  rows.erase("a");          // deleted after the table was opened
  RowSet got;
  // The table still works from the keys `a` and `b`: `a` is no longer found and is passed over,
  // and `c` is not among them.
  ASSERT_EQ(t.QueryRows(10, 0, got), S_OK);
  EXPECT_EQ(Ids(got), std::vector<std::string>{"b"}) << "a deleted row is skipped, an added one not yet listed";
  uint32_t count = 0;
  ASSERT_EQ(t.GetRowCount(0, count), S_OK);
  // The count is that of the listed keys, so it still includes `a` although no query returns it
  // any more.
  EXPECT_EQ(count, 2u);

  ASSERT_EQ(t.SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
  ASSERT_EQ(t.QueryRows(10, 0, got), S_OK);
  EXPECT_EQ(Ids(got), (std::vector<std::string>{"b", "c"}));
}

TEST(Table, RestrictionIsAndOfEqualities) {
  std::string gal_provider(16, '\xDC');
  auto row = [&](const std::string& id, const std::string& provider, int32_t container) {
    return PropList{PropValue::Binary(PR_ENTRYID, id), PropValue::Binary(PR_AB_PROVIDER_ID, provider),
                    PropValue::Long(PR_EMS_AB_CONTAINERID, container)};
  };
  // A row must equal both values to pass.
  Restriction r{{PropValue::Binary(PR_AB_PROVIDER_ID, gal_provider), PropValue::Long(PR_EMS_AB_CONTAINERID, 0)}};
  struct Case {
    const char* label;
    RowSet rows;
    std::vector<std::string> want;
  } cases[] = {
      {"both equal", {row("gal", gal_provider, 0)}, {"gal"}},
      {"container differs", {row("x", gal_provider, 1), row("gal", gal_provider, 0)}, {"gal"}},
      {"provider differs", {row("x", std::string(16, '\x01'), 0)}, {}},
      {"provider one byte shorter", {row("x", gal_provider.substr(1), 0)}, {}},
      {"property missing", {PropList{PropValue::Binary(PR_ENTRYID, "x"), PropValue::Long(PR_EMS_AB_CONTAINERID, 0)}}, {}},
      {"long with other type",
       {PropList{PropValue::Binary(PR_ENTRYID, "x"), PropValue::Binary(PR_AB_PROVIDER_ID, gal_provider),
                 PropValue::String(PROP_TAG(PT_STRING8, PROP_ID(PR_EMS_AB_CONTAINERID)), "0")}},
       {}},
  };
  for (const Case& c : cases) {
    Table t(MakeFixedTableSource(c.rows));
    RowSet got;
    std::vector<PropTag> cols = {PR_ENTRYID};
    ASSERT_EQ(HrQueryAllRows(t, &cols, &r, 0, got), S_OK) << c.label;
    EXPECT_EQ(Ids(got), c.want) << c.label;
    uint32_t count = 99;
    // The restriction stays on the table after HrQueryAllRows, so the count covers the matching
    // rows only, until Restrict with null brings back the rest.
    ASSERT_EQ(t.GetRowCount(0, count), S_OK);
    EXPECT_EQ(count, c.want.size()) << c.label;
    ASSERT_EQ(t.Restrict(nullptr, 0), S_OK);
    ASSERT_EQ(t.GetRowCount(0, count), S_OK);
    EXPECT_EQ(count, c.rows.size()) << c.label;
  }
}

TEST(Table, SourceIsToldWhichColumnsAreNeededAndLimitsHold) {
  std::map<std::string, PropList> rows = {{"a", Row("a", 1)}, {"b", Row("b", 2)}, {"c", Row("c", 3)}};
  std::vector<std::vector<PropTag>> seen;
  auto source = std::make_unique<ChangingSource>();
  source->rows = &rows;
  source->needed_seen = &seen;
  Table t(std::move(source));
  std::vector<PropTag> cols = {PR_ENTRYID};
  Restriction r{{PropValue::Long(PR_PRIORITY, 2)}};
  RowSet got;
  ASSERT_EQ(HrQueryAllRows(t, &cols, &r, 0, got), S_OK);
  EXPECT_EQ(Ids(got), std::vector<std::string>{"b"});
  ASSERT_FALSE(seen.empty());
  // The source must be told about PR_PRIORITY although the caller doesn't want it, or a source
  // that fills in only what is needed would leave the restriction nothing to compare.
  EXPECT_EQ(seen[0], (std::vector<PropTag>{PR_ENTRYID, PR_PRIORITY}));
  // Three rows exceed the limit of 2, and the result is emptied rather than cut short. The null
  // restriction has to lift the earlier one: with it still in force only `b` would match and the
  // limit would hold.
  EXPECT_EQ(HrQueryAllRows(t, &cols, nullptr, 2, got), MAPI_E_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace qvnx::mapi
