/*
 * Holds a search base and its preferences; each ExecuteSearch parses its filter, sends it through
 * the shared session and hands back a separate row cursor.
 */
#pragma once
// The generic directory search over a backend session (see bound_search.cpp).

#include <memory>
#include <string>

#include "platform/directory/backend.h"

namespace qvnx::directory {

class BoundSearch : public DirectorySearch {
 public:
  BoundSearch(std::shared_ptr<Session> session, std::string server, std::string dn);

  const std::string& path() const override { return path_; }
  void SetSearchPreferences(const SearchPreferences& prefs) override { prefs_ = prefs; }
  [[nodiscard]] HRESULT ExecuteSearch(std::string_view filter, const std::vector<std::string>& attributes,
                        std::unique_ptr<SearchResult>& out) override;

 private:
  std::shared_ptr<Session> session_;
  std::string dn_;
  std::string path_;
  // Applies to searches started afterwards; each SetSearchPreferences replaces the whole set.
  SearchPreferences prefs_;
};

}  // namespace qvnx::directory
