// CallList: the text of each page of a call and the number of pages the engines will make of it.

#include "QVNXGateway/flow/call_list.h"
#include "QVNXGateway/flow/page_split.h"
#include "common/device/device_values.h"

int32_t CallList::CountPages(std::string_view text, int32_t pageLength, int32_t features) const {
  // The engines' split; a page length of 3 or less makes no progress, so the count runs up to the
  // maximum pages.
  return CountPagePieces(WithCounterRoom(text, features), pageLength, m_maxPages, ShortLimit::kKept);
}

void CallList::ComposePageText(const MessageRecord& message, CallRecord& call, PageRecord& page) {
  std::string text;
  if (call.Alphanumeric != 0) {
    constexpr int32_t kPartsMask = device::kSendFrom | device::kSendSubject | device::kSendBody;
    if ((page.Features & kPartsMask) != 0) {
      if ((page.Features & device::kSendFrom) != 0) text += "From " + message.SenderName;
      if ((page.Features & device::kSendSubject) != 0) {
        if (!text.empty()) text += " ";
        text += "Sub: " + message.Subject;
      }
      if ((page.Features & device::kSendBody) != 0) {
        if (!text.empty()) text += " Msg:";
        text += message.Body;
      }
    } else {
      text = message.Text;
    }
    if (!page.PinList.empty() && page.PinList.back() == 'M' && message.SkipLength >= 0 &&
        static_cast<size_t>(message.SkipLength) < text.size()) {
      text.erase(0, static_cast<size_t>(message.SkipLength));
    }
  } else {
    text = message.NumericText;
  }
  if (call.Password == "N" || call.Password == "n") {
    call.Password.clear();
    text = message.NumericText;
  }
  page.Text = std::move(text);
}
