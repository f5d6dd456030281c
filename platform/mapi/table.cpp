/*
 * Serves rows from a TableSource through a list of keys and a cursor. Refresh takes the list,
 * SeekRow places the cursor, and QueryRows loads the row behind each key as it advances. Reading
 * and counting under a restriction share LoadMatching, which asks the source for the needed tags,
 * tests the restriction and only then cuts the row down to the set columns. The public Table
 * methods hold mu_ for their whole body; the private helpers take no lock, since mu_ is not
 * recursive. HrQueryAllRows drives the public calls in a fixed order: columns, restriction, seek,
 * then batches until one is empty.
 */
#include "platform/mapi/table.h"

#include <algorithm>

namespace qvnx::mapi {

namespace {

class FixedTableSource final : public TableSource {
 public:
  explicit FixedTableSource(RowSet rows) : rows_(std::move(rows)) {}
  HRESULT Keys(std::vector<std::string>& keys) override {
    keys.clear();
    for (size_t i = 0; i < rows_.size(); ++i) keys.push_back(std::to_string(i));
    return S_OK;
  }
  // Ignores the list of needed tags and returns the whole row, which is allowed because Table
  // projects the columns itself.
  HRESULT Row(const std::string& key, const std::vector<PropTag>*, PropList& row) override {
    // The key must be a decimal position as Keys() writes it; std::stoul throws on text that is
    // not a number.
    size_t i = std::stoul(key);
    if (i >= rows_.size()) return MAPI_E_NOT_FOUND;
    row = rows_[i];
    return S_OK;
  }

 private:
  RowSet rows_;
};

PropList Project(const PropList& row, const std::vector<PropTag>& columns) {
  PropList out;
  out.reserve(columns.size());
  for (PropTag c : columns) {
    const PropValue* v = FindProp(row, c);
    // A missing property still takes its place, so out[i] belongs to columns[i].
    out.push_back(v != nullptr ? *v : PropValue::Error(c));
  }
  return out;
}

bool Matches(const PropList& row, const Restriction& r) {
  // With no conditions std::all_of is true, so an empty restriction matches every row.
  return std::all_of(r.all_equal.begin(), r.all_equal.end(), [&](const PropValue& want) {
    const PropValue* got = FindProp(row, want.tag);
    return got != nullptr && *got == want;
  });
}

}  // namespace

std::unique_ptr<TableSource> MakeFixedTableSource(RowSet rows) {
  return std::make_unique<FixedTableSource>(std::move(rows));
}

Table::Table(std::unique_ptr<TableSource> source) : source_(std::move(source)) {
  // A source that cannot be read now gives an empty table; the caller's next Refresh reports it.
  (void)Refresh();
}

HRESULT Table::Refresh() {
  std::vector<std::string> keys;
  // The keys go into a local list first, so a failed read leaves the old list and the cursor
  // usable.
  HRESULT hr = source_->Keys(keys);
  if (FAILED(hr)) return hr;
  keys_ = std::move(keys);
  return S_OK;
}

std::vector<PropTag> Table::Needed() const {
  std::vector<PropTag> needed = columns_;
  // The match runs on the loaded row before projection. Without these tags a source that skips
  // unrequested properties would make matching rows look like mismatches.
  if (restricted_)
    for (const PropValue& v : restriction_.all_equal) needed.push_back(v.tag);
  return needed;
}

bool Table::LoadMatching(size_t index, PropList& out, HRESULT& hr) {
  PropList row;
  std::vector<PropTag> needed = Needed();
  hr = source_->Row(keys_[index], have_columns_ ? &needed : nullptr, row);
  // A row that has gone is not an error: false with S_OK tells the caller to skip it, false with a
  // failed hr to stop.
  if (hr == MAPI_E_NOT_FOUND) {
    hr = S_OK;
    return false;
  }
  if (FAILED(hr)) return false;
  if (restricted_ && !Matches(row, restriction_)) return false;
  out = have_columns_ ? Project(row, columns_) : std::move(row);
  return true;
}

HRESULT Table::SetColumns(const std::vector<PropTag>& columns, uint32_t) {
  std::lock_guard<std::mutex> lock(mu_);
  if (columns.empty()) return MAPI_E_INVALID_PARAMETER;
  columns_ = columns;
  have_columns_ = true;
  return S_OK;
}

HRESULT Table::Restrict(const Restriction* restriction, uint32_t) {
  std::lock_guard<std::mutex> lock(mu_);
  restricted_ = restriction != nullptr;
  restriction_ = restricted_ ? *restriction : Restriction{};
  return S_OK;
}

HRESULT Table::SeekRow(uint32_t bookmark, int32_t rows, int32_t* sought) {
  std::lock_guard<std::mutex> lock(mu_);
  int64_t from = 0;
  switch (bookmark) {
    case BOOKMARK_BEGINNING: {
      HRESULT hr = Refresh();
      if (FAILED(hr)) return hr;
      from = 0;
      break;
    }
    case BOOKMARK_CURRENT:
      from = static_cast<int64_t>(cursor_);
      break;
    case BOOKMARK_END:
      from = static_cast<int64_t>(keys_.size());
      break;
    default:
      return MAPI_E_INVALID_PARAMETER;
  }
  // Positions count keys, whether or not their rows match. With 10 keys and the cursor at 8, a
  // move of 5 stops at 10 and reports 2; from 3, a move of -5 stops at 0 and reports -3.
  int64_t to = std::clamp<int64_t>(from + rows, 0, static_cast<int64_t>(keys_.size()));
  cursor_ = static_cast<size_t>(to);
  if (sought != nullptr) *sought = static_cast<int32_t>(to - from);
  return S_OK;
}

HRESULT Table::QueryRows(int32_t count, uint32_t, RowSet& rows) {
  std::lock_guard<std::mutex> lock(mu_);
  rows.clear();
  if (count <= 0) return MAPI_E_INVALID_PARAMETER;
  while (cursor_ < keys_.size() && rows.size() < static_cast<size_t>(count)) {
    PropList row;
    HRESULT hr = S_OK;
    bool got = LoadMatching(cursor_, row, hr);
    if (FAILED(hr)) {
      rows.clear();
      return hr;
    }
    // Skipped rows move the cursor too but do not count towards `count`, so an empty result with
    // S_OK means the end of the list.
    ++cursor_;
    if (got) rows.push_back(std::move(row));
  }
  return S_OK;
}

HRESULT Table::GetRowCount(uint32_t, uint32_t& count) {
  std::lock_guard<std::mutex> lock(mu_);
  // The plain count comes from the key list and may include rows deleted since it was taken; a
  // restricted count has to load each row.
  if (!restricted_) {
    count = static_cast<uint32_t>(keys_.size());
    return S_OK;
  }
  count = 0;
  for (size_t i = 0; i < keys_.size(); ++i) {
    PropList row;
    HRESULT hr = S_OK;
    if (LoadMatching(i, row, hr)) ++count;
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT HrQueryAllRows(Table& table, const std::vector<PropTag>* columns, const Restriction* restriction,
                       int32_t max_rows, RowSet& rows) {
  rows.clear();
  HRESULT hr = S_OK;
  // Null columns leave the table's earlier column set in force, whereas a null restriction below
  // removes the earlier one.
  if (columns != nullptr && FAILED(hr = table.SetColumns(*columns, 0))) return hr;
  if (FAILED(hr = table.Restrict(restriction, 0))) return hr;
  if (FAILED(hr = table.SeekRow(BOOKMARK_BEGINNING, 0, nullptr))) return hr;
  for (;;) {
    RowSet batch;
    if (FAILED(hr = table.QueryRows(500, 0, batch))) {
      rows.clear();
      return hr;
    }
    if (batch.empty()) break;
    for (PropList& r : batch) rows.push_back(std::move(r));
    // Exactly max_rows rows are accepted: with a limit of 3, a third row passes and a fourth
    // empties the result and fails.
    if (max_rows > 0 && rows.size() > static_cast<size_t>(max_rows)) {
      rows.clear();
      return MAPI_E_NOT_ENOUGH_MEMORY;
    }
  }
  return S_OK;
}

}  // namespace qvnx::mapi
