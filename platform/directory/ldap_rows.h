#pragma once
// The rows of one LDAP search (internal to the LDAP backend), fetched page by page: when the rows of
// the previous page are used up, or, reading ahead, on a thread of the search's own that takes each
// entry as it arrives and asks for the next page as soon as the previous one ended (while at most one
// page waits beyond the rows being read). Either way the rows come in the server's order, and a
// failure after some rows comes after those rows, with its extended error.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/directory/backend.h"

namespace qvnx::directory {

class LdapSession;

class LdapRows : public RowSource {
 public:
  // `page_size` 0: one request without the paged-results control.
  LdapRows(std::shared_ptr<LdapSession> session, std::string base, int scope, std::string filter,
           std::vector<std::string> names, int32_t page_size);
  // Stops the reader (after its request in flight) and abandons an unfinished paged search.
  ~LdapRows() override;

  // Requests the first page (reading ahead: starts the reader and waits for the first row or the end
  // of the first page); the search's failure when it gave no row.
  [[nodiscard]] HRESULT Start(bool read_ahead);
  [[nodiscard]] HRESULT Next(Entry& out) override;

 private:
  // One page request, its entries queued as they arrive (`stream`) or all at its end; a failure is
  // kept for after them.
  void Fetch(bool stream);
  void Queue(std::vector<Entry>& entries);  // moves them to the rows and empties `entries`
  // The reader: fetches while pages remain, waiting while a page beyond the current one is queued.
  void ReadAhead();

  std::shared_ptr<LdapSession> session_;
  std::string base_;
  int scope_;
  std::string filter_;
  std::vector<std::string> names_;
  int32_t page_size_;
  std::string cookie_;  // used by one fetching thread at a time (the reader once it runs)

  std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  std::deque<Entry> rows_;
  bool more_ = true;  // pages remain to be requested
  bool stop_ = false;
  int pages_ = 0;  // pages ended
  HRESULT end_ = S_ADS_NOMORE_ROWS;  // the result after the last row
  uint32_t end_code_ = 0;            // and its extended error
  std::string end_text_;
  std::thread reader_;
};

}  // namespace qvnx::directory
