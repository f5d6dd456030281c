// The search of directory.h over a backend session: filter parsed and its "anr" items expanded
// here, rows read from the backend page by page.

#include "platform/directory/bound_search.h"

#include "platform/directory/dn.h"

namespace qvnx::directory {

namespace {

class Cursor : public SearchResult {
 public:
  Cursor(std::unique_ptr<RowSource> rows, std::vector<std::string> asked)
      : rows_(std::move(rows)), asked_(std::move(asked)) {}

  HRESULT GetNextRow() override {
    ClearExtendedError();
    // Cleared before anything else, so the columns of the previous row cannot be read after the
    // end or a failure.
    has_row_ = false;
    if (done_) return S_ADS_NOMORE_ROWS;
    Entry entry;
    HRESULT hr = rows_->Next(entry);
    // Compared with S_OK because S_ADS_NOMORE_ROWS is a success code that FAILED would let
    // through. A failure is reported once; later calls answer S_ADS_NOMORE_ROWS without asking the
    // source again.
    if (hr != S_OK) {
      done_ = true;
      return hr;
    }
    CompleteEntry(entry, asked_);
    row_ = std::move(entry);
    has_row_ = true;
    return S_OK;
  }

  HRESULT GetColumn(std::string_view name, std::vector<Value>& values) override {
    const std::vector<Value>* found = FindColumn(name);
    if (found == nullptr) return E_ADS_COLUMN_NOT_SET;
    values = *found;
    return S_OK;
  }

  const std::vector<Value>* FindColumn(std::string_view name) override {
    if (!has_row_) return nullptr;
    const Attribute* a = FindAttribute(row_.attributes, name);
    // Points into row_, which the next successful GetNextRow overwrites.
    return a == nullptr || a->values.empty() ? nullptr : &a->values;
  }

 private:
  std::unique_ptr<RowSource> rows_;
  std::vector<std::string> asked_;
  Entry row_;
  bool has_row_ = false;
  bool done_ = false;
};

}  // namespace

// path_ is formatted from the member dn_, as the parameter has been moved from by then; dn_ must
// stay declared before path_.
BoundSearch::BoundSearch(std::shared_ptr<Session> session, std::string server, std::string dn)
    : session_(std::move(session)), dn_(std::move(dn)), path_(FormatAdsPath(server, dn_)) {}

HRESULT BoundSearch::ExecuteSearch(std::string_view filter, const std::vector<std::string>& attributes,
                                   std::unique_ptr<SearchResult>& out) {
  ClearExtendedError();
  FilterNode node;
  if (!ParseFilter(filter, node)) return E_ADS_INVALID_FILTER;
  // Must come before Search, which hands the filter tree to the session as it stands.
  ExpandAnr(node);
  std::unique_ptr<RowSource> rows;
  HRESULT hr = session_->Search(dn_, prefs_, node, NamesToRequest(attributes), rows);
  if (FAILED(hr)) return hr;
  out = std::make_unique<Cursor>(std::move(rows), attributes);
  return S_OK;
}

}  // namespace qvnx::directory
