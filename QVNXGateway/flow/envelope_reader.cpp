/*
 * Collects an envelope's sender, texts, recipient names and recipient rows into plain values.
 * ReadEnvelope opens attachment 0 as an embedded message, passes it to helpers that each fill
 * their own part of EnvelopeContent, and then reads the rows from the envelope itself; a helper
 * that cannot read something leaves it unset, and the others still run. ReadEnvelopeAddresses
 * shares the table reading but is all or nothing: one row without an address discards the whole
 * list.
 */
#include "QVNXGateway/flow/envelope_reader.h"

#include "platform/mapi/message.h"
#include "platform/mapi/prop_tags.h"
#include "platform/mapi/table.h"

namespace mapi = qvnx::mapi;

namespace {

// The low word 0x0003 is the MAPI type PT_LONG, so ReadRows takes the value from l.
constexpr mapi::PropTag kGroupNumberTag = 0x66620003;

// MAPI can return an error entry in place of a property it could not read, so finding the tag is
// not enough. The pointer leads into props and is valid only as long as that list is unchanged.
const mapi::PropValue* Present(const mapi::PropList& props, mapi::PropTag tag) {
  const mapi::PropValue* v = mapi::FindProp(props, tag);
  return (v != nullptr && !v->IsError()) ? v : nullptr;
}

std::optional<std::string> ReadText(mapi::Message& m, mapi::PropTag tag) {
  mapi::PropList props;
  if (FAILED(m.GetProps({tag}, 0, props))) return std::nullopt;
  const mapi::PropValue* v = Present(props, tag);
  if (v == nullptr) return std::nullopt;
  return v->s;
}

// tableOpened tells a missing table from unreadable rows; ReadEnvelopeAddresses reports the first
// as C and the second as B.
bool ReadAllRows(mapi::Message& m, mapi::RowSet& rows, bool& tableOpened) {
  std::shared_ptr<mapi::Table> table;
  tableOpened = SUCCEEDED(m.GetRecipientTable(mapi::MAPI_DEFERRED_ERRORS, table)) && table != nullptr;
  if (!tableOpened) return false;
  return SUCCEEDED(mapi::HrQueryAllRows(*table, nullptr, nullptr, 0, rows));
}

void ReadSender(mapi::Message& embedded, EnvelopeContent& out, const EnvelopeTrace& trace) {
  std::optional<std::string> address = ReadText(embedded, mapi::PR_SENDER_EMAIL_ADDRESS);
  if (!address) return;
  // Stored before the type is read, so the plain address remains when there is no type. Address a
  // with type EX becomes [EX:a]; with type SMTP it stays a.
  out.SenderAddress = *address;
  std::optional<std::string> type = ReadText(embedded, mapi::PR_SENDER_ADDRTYPE);
  if (!type) return;
  trace("Sender address type " + *type);
  if (*type == "EX") out.SenderAddress = "[" + *type + ":" + *address + "]";
}

void ReadTexts(mapi::Message& embedded, EnvelopeContent& out) {
  mapi::PropList props;
  // A request "succeeds" only when it reports no problem at all (a missing property included).
  const mapi::PropValue* name = nullptr;
  const mapi::PropValue* subject = nullptr;
  HRESULT hr = embedded.GetProps({mapi::PR_SENDER_NAME, mapi::PR_BODY, mapi::PR_NORMALIZED_SUBJECT}, 0, props);
  const mapi::PropValue* body = Present(props, mapi::PR_BODY);
  name = Present(props, mapi::PR_SENDER_NAME);
  subject = Present(props, mapi::PR_NORMALIZED_SUBJECT);
  if (hr == S_OK && name != nullptr && body != nullptr && subject != nullptr) {
    out.TextCase = EnvelopeTextCase::kFull;
    out.SenderName = name->s;
    out.Body = body->s;
    out.Subject = subject->s;
    return;
  }
  // A missing body alone spoils the first request, so name and subject are asked for again without
  // it. Clearing props leaves both pointers dangling until they are looked up anew.
  props.clear();
  hr = embedded.GetProps({mapi::PR_SENDER_NAME, mapi::PR_NORMALIZED_SUBJECT}, 0, props);
  name = Present(props, mapi::PR_SENDER_NAME);
  subject = Present(props, mapi::PR_NORMALIZED_SUBJECT);
  if (hr != S_OK || name == nullptr || subject == nullptr) {
    // No texts for the pages; the subject still names the message in events and the queue.
    if (subject != nullptr) out.Subject = subject->s;
    return;
  }
  out.TextCase = EnvelopeTextCase::kNoBody;
  out.SenderName = name->s;
  out.Subject = subject->s;
}

void ReadNames(mapi::Message& embedded, EnvelopeContent& out) {
  mapi::RowSet rows;
  bool opened = false;
  if (!ReadAllRows(embedded, rows, opened)) return;
  for (const mapi::PropList& row : rows) {
    const mapi::PropValue* name = Present(row, mapi::PR_DISPLAY_NAME);
    // A nameless row keeps its place because GroupNumber counts from 1 into Names: dropping the
    // second of three would make number 3 point past the end.
    out.Names.push_back(name != nullptr ? name->s : std::string("Unknown"));
  }
}

void ReadRows(mapi::Message& envelope, EnvelopeContent& out) {
  mapi::RowSet rows;
  bool opened = false;
  if (!ReadAllRows(envelope, rows, opened)) return;
  for (const mapi::PropList& row : rows) {
    EnvelopeRecipientRow r;
    if (const mapi::PropValue* v = Present(row, mapi::PR_EMAIL_ADDRESS)) r.EmailAddress = v->s;
    if (const mapi::PropValue* v = Present(row, mapi::PR_DISPLAY_NAME)) r.DisplayName = v->s;
    if (const mapi::PropValue* v = Present(row, kGroupNumberTag)) r.GroupNumber = v->l;
    out.Rows.push_back(std::move(r));
  }
}

}  // namespace

void ReadEnvelope(mapi::Message& envelope, EnvelopeContent& out, const EnvelopeTrace& trace) {
  trace("RE1");
  std::shared_ptr<mapi::Attach> attach;
  std::shared_ptr<mapi::Message> embedded;
  if (SUCCEEDED(envelope.OpenAttach(0, mapi::MAPI_MODIFY, attach)) && attach != nullptr &&
      SUCCEEDED(attach->OpenProperty(mapi::PR_ATTACH_DATA_OBJ, mapi::MAPI_MODIFY | mapi::MAPI_DEFERRED_ERRORS,
                                     embedded)) &&
      embedded != nullptr) {
    out.Opened = true;
    trace("RE2");
    ReadSender(*embedded, out, trace);
    trace("RE3");
    mapi::PropList props;
    if (SUCCEEDED(embedded->GetProps({mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED}, 0, props))) {
      if (const mapi::PropValue* v = Present(props, mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED)) {
        out.ReportRequested = v->l;
      }
    }
    ReadTexts(*embedded, out);
    ReadNames(*embedded, out);
  }
  // Needs only the envelope, so the rows are read even when Opened is false.
  ReadRows(envelope, out);
}

int ReadEnvelopeAddresses(mapi::Message& envelope, std::vector<std::string>& addresses, std::string& failure) {
  addresses.clear();
  mapi::RowSet rows;
  bool opened = false;
  if (!ReadAllRows(envelope, rows, opened)) {
    failure = opened ? "B" : "C";
    return -1;
  }
  for (const mapi::PropList& row : rows) {
    const mapi::PropValue* v = Present(row, mapi::PR_EMAIL_ADDRESS);
    if (v == nullptr) {
      addresses.clear();
      failure = "A";
      return -1;
    }
    addresses.push_back(v->s);
  }
  // An empty table also ends here, with no addresses; failure is not touched on success.
  return 0;
}
