/*
 * Turns the recipients of an envelope into one report message and submits it. SendReport picks the
 * recipients, finds the original and the gateway objects, and has CreateReport gather the
 * properties; CreateReportMessage and FillReport then write them into a new message, which
 * SendReport submits. NdrAllRecipients enters the same path with rows read from the envelope
 * itself. S_FALSE travels up as a success meaning that no report was made, so FAILED alone does
 * not reveal it.
 */
#include "QVNXGateway/exchange/reports.h"

#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "platform/mapi/prop_tags.h"
#include "platform/mapi/table.h"

namespace mapi = qvnx::mapi;
using mapi::PropValue;

namespace {

// Whether the report embeds its original. A value of another type than boolean is set TRUE and the
// report embeds nothing.
bool ContentReturn(mapi::PropList& props) {
  // The lookup leaves the type open so that a value of the wrong type is found too and can be
  // replaced in `props` before they are set on the report.
  mapi::PropValue* v = mapi::FindProp(props, mapi::CHANGE_PROP_TYPE(mapi::PR_CONTENT_RETURN_REQUESTED, mapi::PT_UNSPECIFIED));
  if (v == nullptr) return true;
  if (v->type() == mapi::PT_BOOLEAN) return v->b();
  *v = PropValue::Bool(mapi::PR_CONTENT_RETURN_REQUESTED, true);
  return false;
}

// `original` is used only when `embed` is set, and must then not be null. The report itself is
// left unsaved.
[[nodiscard]] HRESULT FillReport(mapi::Message& report, mapi::Message* original, bool embed, const mapi::AdrList& recipients,
                   const mapi::PropList& props) {
  std::shared_ptr<mapi::Attach> attachment;
  std::shared_ptr<mapi::Message> embedded;
  HRESULT hr = S_OK;
  if (embed) {
    int32_t number = 0;
    if (FAILED(hr = report.CreateAttach(0, number, attachment))) return hr;
    if (FAILED(hr = attachment->SetProps({PropValue::Long(mapi::PR_ATTACH_METHOD, mapi::ATTACH_EMBEDDED_MSG)})))
      return hr;
    if (FAILED(hr = attachment->OpenProperty(mapi::PR_ATTACH_DATA_OBJ,
                                             mapi::MAPI_CREATE | mapi::MAPI_MODIFY | mapi::MAPI_DEFERRED_ERRORS,
                                             embedded)))
      return hr;
  }
  // Empty lists are skipped, so a report without recipients or properties is still filled.
  if (!recipients.empty() && FAILED(hr = report.ModifyRecipients(0, recipients))) return hr;
  if (!props.empty() && FAILED(hr = report.SetProps(props))) return hr;
  if (embed) {
    // The empty list excludes nothing, so the whole original is copied. MAPI_W_ERRORS_RETURNED is
    // a warning that FAILED lets through, hence its own test: a partly copied original counts as a
    // failure.
    hr = original->CopyTo({}, *embedded);
    if (FAILED(hr) || hr == mapi::MAPI_W_ERRORS_RETURNED) return E_FAIL;
    // Saved from the inside out: the message goes into its attachment, then the attachment into
    // the report. Without either save the copy would not become part of the report.
    if (FAILED(hr = embedded->SaveChanges(mapi::KEEP_OPEN_READWRITE))) return hr;
    if (FAILED(hr = attachment->SaveChanges(mapi::KEEP_OPEN_READWRITE))) return hr;
  }
  return S_OK;
}

// The original message of an envelope: the message embedded in attachment 0, or the envelope.
[[nodiscard]] HRESULT OpenOriginal(mapi::Message& envelope, std::shared_ptr<mapi::Attach>& attachment,
                     std::shared_ptr<mapi::Message>& original) {
  // The attachment is handed back as well, so the caller holds it for as long as it uses the
  // message opened from it.
  HRESULT hr = envelope.OpenAttach(0, mapi::MAPI_MODIFY, attachment);
  // Only a missing attachment makes the envelope its own original. Any other failure is returned,
  // so an embedded message that cannot be opened does not lead to a report about its wrapper.
  // shared_from_this needs an envelope already owned by a shared_ptr.
  if (hr == mapi::MAPI_E_NOT_FOUND) {
    original = envelope.shared_from_this();
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  return attachment->OpenProperty(mapi::PR_ATTACH_DATA_OBJ, mapi::MAPI_MODIFY | mapi::MAPI_DEFERRED_ERRORS,
                                  original);
}

// The rows whose own PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED does not decline a delivery report.
mapi::AdrList AskingForDeliveryReports(const mapi::AdrList& recipients) {
  mapi::AdrList asking;
  for (const mapi::PropList& r : recipients) {
    const PropValue* wanted = mapi::FindProp(r, mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED);
    // Rows with the flag FALSE, absent and TRUE leave the second and third, in their order.
    if (wanted == nullptr || wanted->b()) asking.push_back(r);
  }
  return asking;
}

}  // namespace

HRESULT CreateReportMessage(mapi::Folder& folder, mapi::Message* original, const mapi::AdrList& recipients,
                            mapi::PropList props, std::shared_ptr<mapi::Message>& out) {
  out.reset();
  std::shared_ptr<mapi::Message> report;
  HRESULT hr = folder.CreateMessage(mapi::MAPI_DEFERRED_ERRORS, report);
  if (FAILED(hr)) return hr;
  // ContentReturn comes first because it may also correct `props`; with the operands swapped, a
  // null original would skip that correction.
  const bool embed = ContentReturn(props) && original != nullptr;
  if (FAILED(hr = FillReport(*report, original, embed, recipients, props))) return hr;
  out = std::move(report);
  return S_OK;
}

HRESULT CreateReport(ReportKind kind, mapi::AddrBook& addressBook, mapi::Folder& folder, mapi::Message& original,
                     const mapi::AdrList& recipients, std::shared_ptr<mapi::Message>& out) {
  out.reset();
  mapi::PropList props;
  mapi::PropList sender;
  std::shared_ptr<mapi::Message> report;
  const HRESULT hr = GetReportProperties(original, kind, props);
  // Tested before FAILED, which does not catch S_FALSE. Past this point an empty property list
  // would be taken for a real one.
  if (hr == S_FALSE) return S_FALSE;
  if (FAILED(hr) || FAILED(ReportSenderProperties(addressBook, sender))) return E_FAIL;
  // The sender's properties go in with the others, taking the place of any of the same tag.
  for (PropValue& v : sender) mapi::SetProp(props, std::move(v));
  if (FAILED(CreateReportMessage(folder, &original, recipients, std::move(props), report))) return E_FAIL;
  out = std::move(report);
  return S_OK;
}

HRESULT SendReport(ReportKind kind, const mapi::AdrList& reported, mapi::Message* envelope) {
  // Non-delivery reports go out for every row given, whatever its flags; only delivery reports
  // depend on the sender's request.
  const mapi::AdrList recipients = kind == ReportKind::kDr ? AskingForDeliveryReports(reported) : reported;
  // Decided before anything is opened, so a call with nothing to report succeeds even without
  // gateway objects.
  if (envelope == nullptr || recipients.empty()) return S_OK;
  std::shared_ptr<mapi::Attach> attachment;
  std::shared_ptr<mapi::Message> original;
  HRESULT hr = OpenOriginal(*envelope, attachment, original);
  if (FAILED(hr)) return hr;
  std::shared_ptr<mapi::Folder> mtsIn = GetMtsInFolder();
  std::shared_ptr<mapi::AddrBook> addressBook = GetGatewayAddressBook();
  if (!mtsIn || !addressBook) return E_UNEXPECTED;
  std::shared_ptr<mapi::Message> report;
  // S_FALSE passes this test with `report` still null, which the check below picks up before the
  // pointer is used.
  if (FAILED(hr = CreateReport(kind, *addressBook, *mtsIn, *original, recipients, report))) return hr;
  // An original without a sender gets no report: its reporting ends here.
  if (report == nullptr) return S_FALSE;
  // The report is written once, by its submission: nothing of it stays in MTS-IN.
  if (FAILED(hr = report->SetProps({PropValue::Bool(mapi::PR_DELETE_AFTER_SUBMIT, true)}))) return hr;
  return report->SubmitMessage(mapi::FORCE_SUBMIT);
}

HRESULT NdrAllRecipients(int32_t diagCode, mapi::Message& envelope) {
  std::shared_ptr<mapi::Table> table;
  HRESULT hr = envelope.GetRecipientTable(mapi::MAPI_DEFERRED_ERRORS, table);
  mapi::RowSet rows;
  // No column set, restriction or row limit is given, so every recipient is read in one go.
  if (FAILED(hr) || FAILED(hr = mapi::HrQueryAllRows(*table, nullptr, nullptr, 0, rows))) return hr;
  mapi::AdrList recipients;
  for (size_t i = 0; i < rows.size(); ++i) {
    mapi::PropList props = NdrRecipientDefaults(rows[i]);
    // Set after the defaults and without regard to what the row holds, so number and code replace
    // both row values and defaults. Three rows get 1, 2 and 3, where the default alone would
    // number each of them 1.
    mapi::SetProp(props, PropValue::Long(mapi::PR_RECIPIENT_NUMBER, static_cast<int32_t>(i + 1)));
    mapi::SetProp(props, PropValue::Long(mapi::PR_NDR_DIAG_CODE, diagCode));
    recipients.push_back(std::move(props));
  }
  // An envelope without recipients gives an empty list, for which SendReport returns S_OK and
  // writes nothing.
  return SendNdr(recipients, &envelope);
}
