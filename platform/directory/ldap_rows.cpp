// The paged row source of the LDAP backend, with or without a reader thread.

#include "platform/directory/ldap_rows.h"

#include <system_error>

#include "platform/directory/ldap_session.h"

namespace qvnx::directory {

LdapRows::LdapRows(std::shared_ptr<LdapSession> session, std::string base, int scope, std::string filter,
                   std::vector<std::string> names, int32_t page_size)
    : session_(std::move(session)), base_(std::move(base)), scope_(scope), filter_(std::move(filter)),
      names_(std::move(names)), page_size_(page_size) {}

LdapRows::~LdapRows() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
  if (!cookie_.empty()) session_->AbandonPaged(base_, scope_, filter_, cookie_);
}

HRESULT LdapRows::Start(bool read_ahead) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (read_ahead && page_size_ > 0) {
    try {
      reader_ = std::thread(&LdapRows::ReadAhead, this);
      // The search has begun well once its first row came; a page without rows must end first.
      changed_.wait(lock, [this] { return !rows_.empty() || pages_ > 0; });
    } catch (const std::system_error&) {
      // No thread to be had: the pages are fetched on this thread as the rows run out.
    }
  }
  if (!reader_.joinable()) {
    lock.unlock();
    Fetch(false);
    lock.lock();
  }
  if (rows_.empty() && FAILED(end_)) {
    SetExtendedError(end_code_, end_text_);
    return end_;
  }
  return S_OK;
}

void LdapRows::Fetch(bool stream) {
  // Streamed entries are handed over in batches: one lock and one wake-up for each batch.
  constexpr size_t kBatch = 32;
  std::vector<Entry> got;
  auto take = [this, &got](Entry&& entry) {
    got.push_back(std::move(entry));
    if (got.size() == kBatch) Queue(got);
  };
  const HRESULT hr = stream ? session_->StreamPage(base_, scope_, filter_, names_, page_size_, cookie_, take)
                            : session_->SearchPage(base_, scope_, filter_, names_, page_size_, cookie_, got);
  uint32_t code = 0;
  std::string text, provider;
  if (FAILED(hr)) GetLastExtendedError(code, text, provider);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& e : got) rows_.push_back(std::move(e));
    if (page_size_ <= 0 || cookie_.empty() || FAILED(hr)) more_ = false;
    if (FAILED(hr)) {
      end_ = hr;
      end_code_ = code;
      end_text_ = std::move(text);
    }
    ++pages_;
  }
  changed_.notify_all();
}

void LdapRows::Queue(std::vector<Entry>& entries) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& e : entries) rows_.push_back(std::move(e));
  }
  entries.clear();
  changed_.notify_all();
}

void LdapRows::ReadAhead() {
  const size_t limit = static_cast<size_t>(page_size_);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || rows_.size() <= limit; });
      if (stop_ || !more_) return;
    }
    Fetch(true);
  }
}

HRESULT LdapRows::Next(Entry& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (reader_.joinable()) changed_.wait(lock, [this] { return !rows_.empty() || !more_; });
  while (rows_.empty() && more_) {  // no reader: this thread fetches
    lock.unlock();
    Fetch(false);
    lock.lock();
  }
  if (rows_.empty()) {
    const HRESULT hr = end_;
    end_ = S_ADS_NOMORE_ROWS;
    if (FAILED(hr)) SetExtendedError(end_code_, end_text_);
    return hr;
  }
  out = std::move(rows_.front());
  rows_.pop_front();
  const bool wake = reader_.joinable() && rows_.size() == static_cast<size_t>(page_size_);
  lock.unlock();
  if (wake) changed_.notify_all();
  return S_OK;
}

}  // namespace qvnx::directory
