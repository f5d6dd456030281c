/*
 * Numbers recipients by position and copies the ones to keep into a new list. Numbering comes
 * before the decision to drop, so the row ids in `kept` have gaps where recipients were removed
 * and still point at the original rows. Callers read those ids first and then blank them with
 * StripRowIds.
 */
#include "QVNXGateway/intake/recipient_filter.h"

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_ids.h"
#include "platform/base/strings.h"
#include "platform/mapi/prop_tags.h"

namespace mapi = qvnx::mapi;

namespace {

// The recipient number counts from 1 and an existing one is respected; the row id counts from 0
// and is always overwritten. For f = 2 a bare entry gets number 3 and row id 2.
void Number(mapi::PropList& props, int32_t f) {
  if (mapi::FindProp(props, mapi::PR_RECIPIENT_NUMBER) == nullptr) {
    mapi::SetProp(props, mapi::PropValue::Long(mapi::PR_RECIPIENT_NUMBER, f + 1));
  }
  mapi::SetProp(props, mapi::PropValue::Long(mapi::PR_ROWID, f));
}

void ReportUnsupportedType(const std::string& type, const std::string& addressType) {
  std::string text = "Message received with unsupported message type of " + type + ".  Looking for " +
                     addressType + ".";
  if (text.size() > 499) text.resize(499);
  ReportErrorEvent(kEventText, text.c_str());
}

}  // namespace

HRESULT FilterOutboundRecipients(bool defaultResponsible, bool forceNotResponsible, const std::string& addressType,
                                 mapi::RowSet& rows, mapi::AdrList& recipients, mapi::AdrList& kept) {
  kept.clear();
  for (size_t f = 0; f < recipients.size(); ++f) {
    mapi::PropList& entry = recipients[f];
    if (f < rows.size()) Number(rows[f], static_cast<int32_t>(f));
    Number(entry, static_cast<int32_t>(f));
    const mapi::PropValue* responsibility = mapi::FindProp(entry, mapi::PR_RESPONSIBILITY);
    // The entry's own flag wins over the default, and forceNotResponsible overrides both.
    bool responsible = responsibility != nullptr ? responsibility->b() : defaultResponsible;
    if (forceNotResponsible) responsible = false;
    // The type is read by position, so a different property order fails the whole call, and
    // entries kept so far are discarded.
    if (entry.size() < 2 || entry[1].tag != mapi::PR_ADDRTYPE) {
      kept.clear();
      return E_FAIL;
    }
    // With addressType "QVNX", a responsible "SMTP" entry is dropped and "qvnx" passes. An entry
    // that is not the gateway's responsibility is kept whatever its type.
    if (responsible && !qvnx::base::EqualsNoCase(entry[1].s, addressType)) {
      ReportUnsupportedType(entry[1].s, addressType);
      continue;
    }
    kept.push_back(entry);
  }
  return S_OK;
}

void StripRowIds(mapi::AdrList& list) {
  for (mapi::PropList& e : list) {
    for (mapi::PropValue& v : e) {
      // Blanked in place and not erased, so the other properties keep their positions.
      if (v.tag == mapi::PR_ROWID) v = mapi::PropValue::Null();
    }
  }
}
