// The connector node's connection queue (its taskpad list) and its calls to the connector service:
// the queue read through ICallList, the reminder rescan through IQVNXAdmin. Before either call the
// node asks the computer for the service's state, since a call to a stopped service would only end
// after a long time-out.

#include <memory>

#include "QVNXAdmin/gateway_node.h"
#include "QVNXAdmin/resources.h"
#include "QVNXAdmin/service_calls.h"
#include "QVNXAdmin/snapin_ids.h"
#include "common/errors/error_text.h"
#include "platform/console/live_table.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"
#include "platform/service/service_status.h"

namespace qvnxadmin {

namespace {

constexpr int LVCFMT_LEFT = 0;
// Used as a column width, this leaves the sizing to the console.
constexpr int MMCLV_AUTO = -1;

// One table serves the nodes together, so a row id can be looked up without knowing its node. It
// is built on first use and only points to rows; each node's rows_ owns them.
qvnx::console::LiveTable<const QueueItem>& RowTable() {
  static qvnx::console::LiveTable<const QueueItem> rows;
  return rows;
}

// Ends the text with exactly one full stop, so another sentence can follow; an empty text becomes
// ".".
std::string ErrorTextWithStop(uint32_t code) {
  std::string text = GetErrorText(code);
  if (text.empty() || text.back() != '.') text += ".";
  return text;
}

// The question when the service's state cannot be learned; true to go on.
bool AskDespiteUnknownState(const std::string& computer, uint32_t code, const char* attempt, const char* question) {
  const std::string text = std::string("Unable to determine state of the ") + kServiceName + " service on " +
                           computer + ".  " + ErrorTextWithStop(code) + "  If the service is not running, an attempt to " +
                           attempt + " will result in a " + " lengthy timeout ending with an error message.  " + question;
  // Only a clear Yes goes on to the call.
  return QvnxMessageBox(kAdminCaption, text.c_str(), MB_ICONQUESTION | MB_YESNO) == IDYES;
}

// Whether to call the service: running, or unknown and the administrator wants to risk it.
bool ServiceWorthCalling(const std::string& computer, const char* attempt, const char* question) {
  // A nonzero result means the state could not be read, and only then is the administrator asked.
  // A known state other than running gives false without a message.
  uint32_t state = 0;
  const uint32_t result = ConnectorService().get_state(computer, state);
  if (result != 0) return AskDespiteUnknownState(computer, result, attempt, question);
  return state == qvnx::service::SERVICE_RUNNING;
}

// For a service object that could not be obtained at all; ReportFailedCall covers failures after
// that point.
void ReportNoConnection(const std::string& computer, HRESULT hr) {
  const std::string text = std::string("Unable to connect with the ") + kServiceName + " service on " + computer + ".  " +
                           GetErrorText(static_cast<uint32_t>(hr)) + ".  Make sure the " + kServiceName +
                           " service is running.";
  QvnxMessageBox(kAdminCaption, text.c_str(), MB_ICONEXCLAMATION | MB_OK);
}

// A call that failed after the service's object was made.
void ReportFailedCall(const std::string& computer, const char* what, HRESULT hr) {
  const std::string text = std::string("The ") + kServiceName + " service on " + computer + " could not " + what +
                           ".  " + GetErrorText(static_cast<uint32_t>(hr));
  QvnxMessageBox(kAdminCaption, text.c_str(), MB_ICONEXCLAMATION | MB_OK);
}

// Null stands for both a missing console and an interface it does not offer. A pointer that is
// returned carries a reference the caller must release.
template <class T>
T* QueryConsole(IConsole* console, const IID& iid) {
  T* out = nullptr;
  if (console == nullptr || FAILED(console->QueryInterface(iid, reinterpret_cast<void**>(&out)))) return nullptr;
  return out;
}

}  // namespace

// The column numbers follow the order of kColumns in OnListpad; moving a column there means moving
// its case here. Other numbers give an empty text.
std::string QueueColumnText(const QueueItem& row, int column) {
  switch (column) {
    case 0: return row.address;
    case 1: return row.alphanumeric ? "Alphanumeric" : "Numeric";
    case 2: return row.port;
    case 3: return std::to_string(row.requests);
    default: return "";
  }
}

const QueueItem* CGWNode::RowFromParam(LPARAM param) {
  // Zero and negative parameters are turned away before the cast, which would make a huge unsigned
  // id out of -1.
  return param <= 0 ? nullptr : RowTable().Find(static_cast<uint64_t>(param));
}

// Ids leave the shared table before the rows are destroyed, so a lookup cannot reach a freed row.
void CGWNode::ClearRows() {
  for (LPARAM id : row_params_) RowTable().Remove(static_cast<uint32_t>(id));
  row_params_.clear();
  rows_.clear();
}

// Prepares the list when it is attached: images, then the four columns, then the rows. Detaching
// needs no work here, and the rows stay until the next successful refresh or another ClearRows.
HRESULT CGWNode::OnListpad(IConsole* console, BOOL attaching) {
  if (!attaching) return S_OK;
  if (IImageList* images = nullptr; console != nullptr && SUCCEEDED(console->QueryResultImageList(&images)) && images) {
    // Strips the console cannot take leave its own images: nothing to tell the user.
    (void)SetImageStrips(images);
    images->Release();
  }
  IHeaderCtrl* header = QueryConsole<IHeaderCtrl>(console, IID_IHeaderCtrl);
  if (header == nullptr) return E_NOINTERFACE;
  struct Column {
    const char* title;
    int width;
  };
  static constexpr Column kColumns[] = {
      {"Terminal Address", 200}, {"Format", MMCLV_AUTO}, {"Port", 60}, {"Message Requests", MMCLV_AUTO}};
  HRESULT hr = S_OK;
  for (int i = 0; i < 4; ++i) {
    const std::u16string title = qvnx::console::AnsiToWide(kColumns[i].title);
    hr = header->InsertColumn(i, title.c_str(), LVCFMT_LEFT, kColumns[i].width);
  }
  header->Release();
  // Filled only once the columns exist, since the row texts are requested by column.
  RefreshQueue(console);
  return hr;
}

HRESULT CGWNode::TaskNotify(IConsole* console, LPARAM arg, LPARAM) {
  IResultData* result = nullptr;
  // The query only tests that the console has a result pane, which is why the pointer is released
  // at once; RefreshQueue obtains its own.
  const HRESULT hr = console == nullptr ? E_POINTER
                                        : console->QueryInterface(IID_IResultData, reinterpret_cast<void**>(&result));
  if (FAILED(hr)) return hr;
  result->Release();
  // Only argument 0 triggers a reread; other values are accepted without effect.
  if (arg == 0) RefreshQueue(console);
  return S_OK;
}

// Replaces the displayed queue with a fresh snapshot. The old rows are dropped only after the
// service has been reached and its count read, so a stopped service, a No to the question or a
// failure up to then leaves the previous list in place.
void CGWNode::RefreshQueue(IConsole* console) {
  IResultData* result = QueryConsole<IResultData>(console, IID_IResultData);
  if (result == nullptr) return;
  // Releases the interface on each of the early returns below.
  std::unique_ptr<IResultData, void (*)(IResultData*)> release(result, [](IResultData* r) { r->Release(); });
  const std::string& computer = settings_.ComputerName;
  if (!ServiceWorthCalling(computer, "view the connection queue", "Do you still want to attempt to read the queue?")) {
    return;
  }
  std::unique_ptr<ICallList> calls;
  HRESULT hr = ConnectorService().open_call_list(computer, calls);
  // Anything but S_OK counts as no connection, as does success without an object.
  if (hr != S_OK || !calls) return ReportNoConnection(computer, hr);
  int32_t count = 0;
  // The snapshot comes first, because the count and the indexes used below refer to it.
  if (FAILED(hr = calls->Snapshot()) || FAILED(hr = calls->GetCount(&count))) {
    return ReportFailedCall(computer, "give its connection queue", hr);
  }
  (void)result->DeleteAllRsltItems();  // the console's own list: clearing it does not fail
  // The console's items go first, since they carry the ids that this call makes invalid.
  ClearRows();
  for (int32_t i = 0; i < count; ++i) {
    auto row = std::make_unique<QueueItem>();
    hr = calls->GetCall(i, &row->address, &row->port, &row->requests, &row->alphanumeric);
    // Rows inserted before the failure stay in the list.
    if (FAILED(hr)) return ReportFailedCall(computer, "give its connection queue", hr);
    if (hr != S_OK) continue;  // a row that left the queue since the snapshot
    // The table keeps the row's address. Moving the unique_ptr into rows_ later does not move the
    // row itself, so that address stays valid.
    const LPARAM id = RowTable().Add(row.get());
    row_params_.push_back(id);
    RESULTDATAITEM item;
    item.mask = RDI_STR | RDI_IMAGE | RDI_PARAM;
    item.str = MMC_CALLBACK;
    // Image 2 marks a row that has a port, image 1 one without. This reads the row, so it must
    // come before the move into rows_.
    item.nImage = row->port.empty() ? 1 : 2;
    item.lParam = id;
    rows_.push_back(std::move(row));
    (void)result->InsertItem(&item);  // a row the console refuses is only not shown
  }
}

// Asks the service to reread its reminder persons. The closing message reports only that the call
// was accepted, not that the rescan has finished. If the service is known not to be running, the
// method returns without a message.
void CGWNode::RescanReminders() {
  const std::string& computer = settings_.ComputerName;
  if (!ServiceWorthCalling(computer, "reread the Reminders configuration", "Do you still want to attempt this?")) return;
  std::unique_ptr<IQVNXAdmin> admin;
  HRESULT hr = ConnectorService().open_admin(computer, admin);
  if (hr != S_OK || !admin) return ReportNoConnection(computer, hr);
  hr = admin->RemindersRefreshPersonList();
  if (FAILED(hr)) return ReportFailedCall(computer, "start the rescan of the Reminders configuration", hr);
  QvnxMessageBox(kAdminCaption,
                 "A task has been spawned to rescan the text messaging devices for changes to the Reminders "
                 "configuration.",
                 MB_ICONINFORMATION | MB_OK);
}

}  // namespace qvnxadmin
