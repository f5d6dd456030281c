/*
 * Builds the property lists of Exchange reports and a domain identifier, keeping no state between
 * calls. The two recipient functions copy a row and let Default fill only the gaps, so whatever
 * the row already holds wins. GetReportProperties reads the original in one call, then works by
 * position in kReadTags, putting defaults where a value is missing and stopping when the sender
 * is. ReportSenderProperties asks the address book for an entry id, while BuildGlobalDomainId
 * works on text alone.
 */
#include "QVNXGateway/exchange/report_properties.h"

#include <array>
#include <ctime>

#include "platform/base/strings.h"
#include "platform/mapi/prop_tags.h"

namespace mapi = qvnx::mapi;
using mapi::PropList;
using mapi::PropTag;
using mapi::PropValue;

namespace {

// Serves as the sender's display name and address and as part of its search key, so a change here
// alters all of them together.
constexpr const char* kSystemAdministrator = "System Administrator";
constexpr const char* kSystemAddressType = "SYSTEM";
// The subject id of an original without a submission id: the text with its terminating zero.
constexpr std::string_view kDefaultSubjectId{"/c=XX/a=X/p=X/l=X", sizeof("/c=XX/a=X/p=X/l=X")};

int64_t Now() { return mapi::FileTimeFromUnix(std::time(nullptr)); }

// An error value counts as missing, because a property read can leave an error entry where a value
// should be, and that entry must not keep a default out.
const PropValue* Present(const PropList& props, PropTag tag) {
  const PropValue* v = mapi::FindProp(props, tag);
  return v != nullptr && !v->IsError() ? v : nullptr;
}

void Default(PropList& props, PropValue value) {
  if (Present(props, value.tag) == nullptr) mapi::SetProp(props, std::move(value));
}

// The defaults both kinds of recipient share, after their own.
void RequestedFlagDefaults(PropList& props, int64_t now) {
  Default(props, PropValue::SysTime(mapi::PR_REPORT_TIME, now));
  Default(props, PropValue::String(mapi::PR_REPORT_TEXT, " "));
}

// A row without a delivery report flag holds FALSE after this. AskingForDeliveryReports in
// reports.cpp lists a row whose flag is absent but drops one whose flag is FALSE, so it matters
// whether the defaults are filled in before or after that choice.
void RecipientFlagDefaults(PropList& props) {
  Default(props, PropValue::Long(mapi::PR_RECIPIENT_NUMBER, 1));
  Default(props, PropValue::Bool(mapi::PR_ORIGINATOR_NON_DELIVERY_REPORT_REQUESTED, true));
  Default(props, PropValue::Bool(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, false));
  Default(props, PropValue::Bool(mapi::PR_READ_RECEIPT_REQUESTED, false));
  Default(props, PropValue::Bool(mapi::PR_NON_RECEIPT_NOTIFICATION_REQUESTED, false));
}

// The 18 tags read from the original, in their order.
constexpr std::array<PropTag, 18> kReadTags = {
    mapi::PR_MESSAGE_CLASS,
    mapi::PR_SUBJECT,
    mapi::PR_NORMALIZED_SUBJECT,
    mapi::PR_SUBJECT_PREFIX,
    mapi::PR_CLIENT_SUBMIT_TIME,
    mapi::PR_MESSAGE_SUBMISSION_ID,
    mapi::PR_SENDER_NAME,
    mapi::PR_SENDER_ENTRYID,
    mapi::PR_DELETE_AFTER_SUBMIT,
    mapi::PR_ORIGINATOR_NON_DELIVERY_REPORT_REQUESTED,
    mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED,
    mapi::PR_READ_RECEIPT_REQUESTED,
    mapi::PR_NON_RECEIPT_NOTIFICATION_REQUESTED,
    mapi::PR_CONTENT_RETURN_REQUESTED,
    mapi::PR_PRIORITY,
    mapi::PR_IMPORTANCE,
    mapi::PR_REPORT_NAME,
    mapi::PR_REPORT_ENTRYID,
};

// A value as read, or `fallback` when the original did not have it.
PropValue ReadOr(const PropValue& read, PropValue fallback) { return read.IsError() ? fallback : read; }

}  // namespace

PropList NdrRecipientDefaults(const PropList& row, const PropList& extra) {
  PropList props = row;
  // Must come before the defaults: a reason or diagnostic code in `extra` then counts as present
  // and is kept.
  for (const PropValue& v : extra) mapi::SetProp(props, v);
  const int64_t now = Now();
  Default(props, PropValue::Long(mapi::PR_NDR_REASON_CODE, 0));
  Default(props, PropValue::Long(mapi::PR_NDR_DIAG_CODE, -1));
  RequestedFlagDefaults(props, now);
  RecipientFlagDefaults(props);
  return props;
}

PropList DrRecipientDefaults(const PropList& row) {
  PropList props = row;
  // One clock reading serves both times, so a row lacking both gets the same report time and
  // deliver time.
  const int64_t now = Now();
  RequestedFlagDefaults(props, now);
  Default(props, PropValue::SysTime(mapi::PR_DELIVER_TIME, now));
  RecipientFlagDefaults(props);
  return props;
}

HRESULT GetReportProperties(mapi::Message& original, ReportKind kind, PropList& out) {
  PropList read;
  HRESULT hr = original.GetProps({kReadTags.begin(), kReadTags.end()}, 0, read);
  if (FAILED(hr)) return hr;
  // Everything below indexes by position, so each missing property must still hold its place as an
  // error entry. Index 6 is the sender name and 16 the report name only while kReadTags keeps its
  // order; a tag inserted in the middle shifts every index after it.
  if (read.size() != kReadTags.size()) return E_FAIL;

  const PropValue& cls = read[0];
  std::string reportClass = "REPORT.";
  // An original of class IPM.NOTE, or one with no class, gives "REPORT.IPM.NOTE.NDR" for a
  // non-delivery report and "REPORT.IPM.NOTE.DR" for a delivery report.
  reportClass += cls.IsError() || cls.s.empty() ? std::string("IPM.NOTE") : cls.s;
  reportClass += kind == ReportKind::kNdr ? ".NDR" : ".DR";

  // An original without a sender gets no report. The report goes back to whoever the original names
  // for reports, else to its sender.
  out.clear();
  if (read[6].IsError() || read[7].IsError()) return S_FALSE;
  // Name and entry id are taken as a pair. With only one of them present both come from the
  // sender, so the destination never joins one party's name to another's id.
  const bool reportTo = !read[16].IsError() && !read[17].IsError();
  const PropValue& destName = reportTo ? read[16] : read[6];
  const PropValue& destId = reportTo ? read[17] : read[7];

  // ReadOr replaces error entries only, so an empty subject that was really read stays as it is.
  // Delete-after-submit is TRUE whatever the original says.
  out = {
      PropValue::String(mapi::PR_MESSAGE_CLASS, reportClass),
      ReadOr(read[1], PropValue::String(mapi::PR_SUBJECT, "")),
      ReadOr(read[2], PropValue::String(mapi::PR_NORMALIZED_SUBJECT, "")),
      ReadOr(read[3], PropValue::String(mapi::PR_SUBJECT_PREFIX, "")),
      ReadOr(read[4], PropValue::SysTime(mapi::PR_CLIENT_SUBMIT_TIME, Now())),
      PropValue::Binary(mapi::PR_MTS_SUBJECT_ID, read[5].IsError() ? std::string(kDefaultSubjectId) : read[5].s),
      PropValue::String(mapi::PR_REPORT_DESTINATION_NAME, destName.s),
      PropValue::Binary(mapi::PR_REPORT_DESTINATION_ENTRYID, destId.s),
      PropValue::Bool(mapi::PR_DELETE_AFTER_SUBMIT, true),
      ReadOr(read[9], PropValue::Bool(mapi::PR_ORIGINATOR_NON_DELIVERY_REPORT_REQUESTED, true)),
      ReadOr(read[10], PropValue::Bool(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, false)),
      ReadOr(read[11], PropValue::Bool(mapi::PR_READ_RECEIPT_REQUESTED, false)),
      ReadOr(read[12], PropValue::Bool(mapi::PR_NON_RECEIPT_NOTIFICATION_REQUESTED, false)),
      ReadOr(read[13], PropValue::Bool(mapi::PR_CONTENT_RETURN_REQUESTED, true)),
      ReadOr(read[14], PropValue::Long(mapi::PR_PRIORITY, 0)),
      ReadOr(read[15], PropValue::Long(mapi::PR_IMPORTANCE, 1)),
  };
  return S_OK;
}

HRESULT ReportSenderProperties(mapi::AddrBook& addressBook, PropList& out) {
  mapi::EntryId id;
  HRESULT hr = addressBook.CreateOneOff(kSystemAdministrator, kSystemAddressType, kSystemAdministrator, 0, id);
  if (FAILED(hr)) return hr;
  // Gives "SYSTEM:SYSTEM ADMINISTRATOR", 27 characters, and the zero added next makes 28 bytes.
  // The zero has to be pushed explicitly to count as part of the binary value.
  std::string searchKey = qvnx::base::ToUpper(std::string(kSystemAddressType) + ":" + kSystemAdministrator);
  searchKey.push_back('\0');
  out = {
      PropValue::String(mapi::PR_SENDER_NAME, kSystemAdministrator),
      PropValue::String(mapi::PR_SENDER_ADDRTYPE, kSystemAddressType),
      PropValue::String(mapi::PR_SENDER_EMAIL_ADDRESS, kSystemAdministrator),
      PropValue::Binary(mapi::PR_SENDER_SEARCH_KEY, searchKey),
      PropValue::Binary(mapi::PR_SENDER_ENTRYID, id),
  };
  return S_OK;
}

HRESULT BuildGlobalDomainId(std::string_view x400Address, std::string_view separators, std::string& out) {
  // A missing part stands as "X=;", so the identifier then has two separators in a row.
  std::string country = "C=;", admin = "A=;", priv = "P=;";
  size_t pos = 0;
  while (pos < x400Address.size()) {
    // With no separator left, the piece runs to the end of the address and `pos` moves past it,
    // which ends the loop. A leading separator or two in a row give an empty piece, which the
    // length test below skips.
    size_t end = x400Address.find_first_of(separators, pos);
    if (end == std::string_view::npos) end = x400Address.size();
    std::string_view piece = x400Address.substr(pos, end - pos);
    pos = end + 1;
    // The length test must come first, as it guards the read of piece[1]. Only one-letter keys
    // pass: "CN=x" is skipped, and so is " a=x" with its leading blank.
    if (piece.size() < 2 || piece[1] != '=') continue;
    switch (qvnx::base::ToUpperAscii(piece[0])) {
      case 'C': country = std::string(piece); break;
      case 'A': admin = std::string(piece); break;
      case 'P': priv = std::string(piece); break;
      default: break;
    }
  }
  // "/c=us/p=org" split at "/" gives "C=US;A=;;P=ORG;". A part that is present but empty, as in
  // "/c=us/a=/p=org", replaces the preset "A=;" with "A=" and gives "C=US;A=;P=ORG;", so the two
  // cases stay distinct.
  out = qvnx::base::ToUpper(country + ";" + admin + ";" + priv + ";");
  return S_OK;
}
