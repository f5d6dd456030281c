/*
 * Runs one directory search and collects the cn of its rows for the enumerations and the store
 * searches.
 */
#include "GwInstall/directory_search.h"

#include <memory>

#include "platform/directory/directory.h"

namespace gwinstall {

HRESULT SearchNames(const std::string& path, const std::string& filter, std::vector<std::string>& names) {
  using namespace qvnx::directory;
  std::unique_ptr<DirectorySearch> search;
  HRESULT hr = OpenSearch(path, search);
  if (FAILED(hr)) return hr;
  std::unique_ptr<SearchResult> rows;
  hr = search->ExecuteSearch(filter, {"objectClass", "cn"}, rows);
  if (FAILED(hr)) return hr;
  // Any result but S_OK ends the loop, including other success codes; names gathered so far are
  // kept and the call still returns S_OK.
  while (rows->GetNextRow() == S_OK) {
    std::vector<Value> cn;
    // Results are appended, so a caller that wants just this search's names passes an empty
    // vector.
    if (rows->GetColumn("cn", cn) == S_OK && !cn.empty()) names.push_back(cn.front().text);
  }
  return S_OK;
}

}  // namespace gwinstall
