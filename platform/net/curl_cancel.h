#pragma once
// For the layers that transfer with libcurl (http; the mail layer has a rule of its own, see
// platform/mail/transfer_cut.h): a transfer on a thread with a cancel scope
// (platform/sync/cancel.h) is aborted once its cancel is requested. libcurl asks at least once a
// second, also while it connects or waits for an answer; the transfer then ends with
// CURLE_ABORTED_BY_CALLBACK. Header only, so that this layer itself does not link libcurl.

#include <curl/curl.h>

#include "platform/sync/cancel.h"

namespace qvnx::net {

inline int AbortWhenCancelled(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return sync::CancelRequested() ? 1 : 0;
}

// Sets the progress callback of `curl` (after curl_easy_reset) when the thread has a cancel scope.
inline void AbortTransferOnCancel(CURL* curl) {
  if (!sync::CancelScopeSet()) return;
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenCancelled);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

}  // namespace qvnx::net
