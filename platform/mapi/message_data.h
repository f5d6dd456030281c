#pragma once
// The content of one message as the store keeps it: its properties, its recipient rows and its
// attachments (an attachment may hold an embedded message), and the file form of that content.
//
// Property bags never hold placeholder values (PT_ERROR, PT_NULL, PT_OBJECT), nor the properties the
// store computes (PR_ENTRYID and PR_OBJECT_TYPE of a message, PR_ROWID of a recipient, PR_ATTACH_NUM):
// the objects of message.h add those when read and skip them when set.
//
// File form ("QVNX-MAPI 1"): one item per line, LF (CR LF accepted):
//   <tag as 8 hex digits> <value>    a property of the enclosing object
//   recipient <row id>  ... end      a recipient row
//   attachment <number> ... end      an attachment
//   embedded ... end                 inside an attachment: its embedded message
// Values: PT_LONG decimal; PT_BOOLEAN 0/1; PT_SYSTIME decimal ticks; PT_BINARY hex; PT_STRING8 the text
// with bytes below 0x20, "%" and 0x7F written %XX; PT_MV_STRING8 the count, a blank, then the values
// escaped the same way (also "," and blank) and joined by ",".

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/mapi_types.h"

namespace qvnx::mapi {

struct MessageData;

struct RecipientData {
  int32_t row_id = 0;
  PropList props;
};

struct AttachmentData {
  int32_t number = 0;
  PropList props;
  std::unique_ptr<MessageData> embedded;  // none unless the attachment holds a message

  AttachmentData() = default;
  AttachmentData(const AttachmentData& other);
  AttachmentData& operator=(const AttachmentData& other);
  AttachmentData(AttachmentData&&) = default;
  AttachmentData& operator=(AttachmentData&&) = default;
  ~AttachmentData();
};

struct MessageData {
  PropList props;
  std::vector<RecipientData> recipients;
  std::vector<AttachmentData> attachments;

};

// Stores `values` into `props`: placeholders and the identifiers in `computed` are skipped; the others
// replace the property with the same identifier or are appended.
void StoreValues(PropList& props, const PropList& values, std::initializer_list<PropTag> computed = {});

// How deep embedded messages may nest in a message file. Decoding recurses once per level, so a file
// nested deeper is refused as malformed rather than read at the risk of the stack.
inline constexpr int kMaxEmbeddingDepth = 64;

std::string EncodeMessage(const MessageData& m);
// False (and `out` untouched) when the text is not a well-formed message file, or its embedded messages
// nest deeper than kMaxEmbeddingDepth.
bool DecodeMessage(std::string_view text, MessageData& out);

// The value field of one property line (shared with the profile files).
std::string EncodeValue(const PropValue& v);
bool DecodeValue(PropTag tag, std::string_view text, PropValue& out);

}  // namespace qvnx::mapi
