#pragma once
// Tables: contents, recipient, hierarchy, message-store and profile tables share this class.
//
// A table reads its rows from a TableSource. The list of rows is taken when the table is made and
// again at every SeekRow(BOOKMARK_BEGINNING): rows added since then show up only after such a seek;
// rows deleted since then are skipped as soon as they are read (and are gone from the list after the
// seek). QueryRows moves a cursor through that list. Columns: all properties of each row until
// SetColumns; after it, exactly the set columns in their order, a missing one as PT_ERROR with
// MAPI_E_NOT_FOUND. A restriction is an AND of property-equals conditions (binary and long values are
// what the gateway compares).
//
// Thread-safety: every call takes the table's own lock; one table may be used from several threads.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mapi/mapi_types.h"

namespace qvnx::mapi {

// Rows match when every value here equals the row's property with the same tag.
struct Restriction {
  PropList all_equal;
};

class TableSource {
 public:
  virtual ~TableSource() = default;
  // Keys of the rows now present, in table order.
  [[nodiscard]] virtual HRESULT Keys(std::vector<std::string>& keys) = 0;
  // The properties of one row. `needed` lists the tags the caller will look at (nullptr: all), so a
  // source may skip reading what is not asked for. MAPI_E_NOT_FOUND when the row has gone.
  [[nodiscard]] virtual HRESULT Row(const std::string& key, const std::vector<PropTag>* needed, PropList& row) = 0;
};

// A source over a fixed list of rows (keys are their positions).
std::unique_ptr<TableSource> MakeFixedTableSource(RowSet rows);

class Table {
 public:
  explicit Table(std::unique_ptr<TableSource> source);

  [[nodiscard]] HRESULT SetColumns(const std::vector<PropTag>& columns, uint32_t flags);
  // nullptr removes the restriction. Takes effect from the current cursor position on.
  [[nodiscard]] HRESULT Restrict(const Restriction* restriction, uint32_t flags);
  // BOOKMARK_BEGINNING re-reads the list of rows. `sought` (optional) receives the rows moved.
  [[nodiscard]] HRESULT SeekRow(uint32_t bookmark, int32_t rows, int32_t* sought);
  // Up to `count` (> 0) rows from the cursor; none at the end (S_OK).
  [[nodiscard]] HRESULT QueryRows(int32_t count, uint32_t flags, RowSet& rows);
  // Rows in the list (those matching the restriction, when one is set).
  [[nodiscard]] HRESULT GetRowCount(uint32_t flags, uint32_t& count);

 private:
  [[nodiscard]] HRESULT Refresh();
  // Loads row `index` with the current columns; false when it has gone or does not match.
  bool LoadMatching(size_t index, PropList& out, HRESULT& hr);
  std::vector<PropTag> Needed() const;

  std::mutex mu_;
  std::unique_ptr<TableSource> source_;
  std::vector<std::string> keys_;
  size_t cursor_ = 0;
  bool have_columns_ = false;
  std::vector<PropTag> columns_;
  bool restricted_ = false;
  Restriction restriction_;
};

// All rows from the beginning: optional columns, optional restriction; `max_rows` > 0 makes more rows
// than that a failure (MAPI_E_NOT_ENOUGH_MEMORY, as the utility reports it).
[[nodiscard]] HRESULT HrQueryAllRows(Table& table, const std::vector<PropTag>* columns, const Restriction* restriction,
                       int32_t max_rows, RowSet& rows);

}  // namespace qvnx::mapi
