// CallList: the text of a page and the number of pages the engines will make of it.

#include "QVNXGateway/flow/call_list.h"
#include "common/device/device_values.h"

namespace {

// Room the engines leave in front of the first page for the device's counter.
constexpr std::string_view kCounterPlaceholder = "XXX- ";
constexpr std::string_view kMoreMark = "...";

}  // namespace

int32_t CallList::CountPages(std::string_view text, int32_t pageLength, int32_t features) const {
  std::string numbered;
  if ((features & device::kSendCounter) != 0) {
    numbered = std::string(kCounterPlaceholder) + std::string(text);
    text = numbered;
  }
  // The engines split the same way: a page of at most pageLength - 3 characters, cut after its last
  // blank when it has one, followed by "...". A page length of 3 or less makes no progress, so the
  // count runs up to the maximum pages.
  int32_t count = 0;
  while (static_cast<int64_t>(text.size()) > pageLength) {
    int32_t cut = pageLength - static_cast<int32_t>(kMoreMark.size());
    int32_t breakAt = cut;
    if (cut > 0) {
      size_t blank = text.substr(0, static_cast<size_t>(cut)).rfind(' ');
      if (blank != std::string_view::npos) breakAt = static_cast<int32_t>(blank) + 1;
    }
    ++count;
    if (breakAt > 0) text.remove_prefix(std::min(static_cast<size_t>(breakAt), text.size()));
    if (count >= m_maxPages) return count;
  }
  return count + 1;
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
