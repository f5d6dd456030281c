// The connection queue of a connector node over a made-up service (the calls through ICallList and
// IQVNXAdmin replaced): the state question, the rows, their images and texts, and the boxes.

#include <gtest/gtest.h>

#include <map>

#include "QVNXAdmin/gateway_node.h"
#include "QVNXAdmin/service_calls.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/console/wide_text.h"
#include "platform/directory/memory_directory.h"
#include "platform/service/service_status.h"
#include "tests/support/temp_root.h"

namespace {

using namespace qvnxadmin;
using qvnx::console::ScriptedPrompter;

// The console as the node's taskpad sees it: its result list, header and image list.
class FakeConsole : public IConsole, public IResultData, public IHeaderCtrl, public IImageList {
 public:
  // Each interface is a separate base with its own address inside the object, so the pointer is
  // cast to the requested one before it is stored as void*; a plain `this` would lead calls to the
  // wrong table. An unknown id leaves `out` unwritten. The image list is not offered here, as
  // QueryResultImageList hands it out.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_IResultData) *out = static_cast<IResultData*>(this);
    else if (iid == IID_IHeaderCtrl) *out = static_cast<IHeaderCtrl*>(this);
    else if (iid == IID_IConsole) *out = static_cast<IConsole*>(this);
    else return E_NOINTERFACE;
    return S_OK;
  }
  // The counts are constant because the console is a member of the fixture: a Release must never
  // delete it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // IConsole
  HRESULT SetHeader(IHeaderCtrl*) override { return S_OK; }
  HRESULT QueryScopeImageList(IImageList**) override { return E_NOTIMPL; }
  HRESULT QueryResultImageList(IImageList** out) override {
    *out = this;
    return S_OK;
  }
  HRESULT UpdateAllViews(IDataObject*, LPARAM, LONG_PTR) override { return S_OK; }
  // A box shown through the console would fail here; the tests look for boxes in the scripted
  // prompter.
  HRESULT MessageBox(LPCOLESTR, LPCOLESTR, UINT, int*) override { return E_NOTIMPL; }
  HRESULT QueryConsoleVerb(IConsoleVerb**) override { return E_NOTIMPL; }
  HRESULT SelectScopeItem(HSCOPEITEM) override { return S_OK; }
  // IResultData: a row's texts are asked for at once, as the console does.
  HRESULT InsertItem(RESULTDATAITEM* item) override {
    // The item carries its row in lParam, and RowFromParam turns that back into a QueueItem. The
    // texts are copied out during the call, so the check later does not depend on the node's row
    // still existing.
    const QueueItem* row = CGWNode::RowFromParam(item->lParam);
    std::string texts;
    // Joins the four columns with bars. An empty column leaves two bars side by side: the call
    // without a port reads "TAP:5551234|Alphanumeric||2". A null row gives an empty text and does
    // not crash.
    for (int col = 0; row != nullptr && col < 4; ++col) texts += (col ? "|" : "") + QueueColumnText(*row, col);
    rows.push_back({texts, item->nImage});
    return S_OK;
  }
  // Rows gather until this is called, so a refresh that did not clear the list first would show up
  // as extra rows.
  HRESULT DeleteAllRsltItems() override {
    rows.clear();
    return S_OK;
  }
  // IHeaderCtrl
  HRESULT InsertColumn(int, LPCOLESTR title, int, int width) override {
    // Title and width become one string, such as "Port:60", so one comparison covers both.
    columns.push_back(qvnx::console::WideToAnsi(qvnx::console::WideView(title)) + ":" + std::to_string(width));
    return S_OK;
  }
  // Leaves `columns` as it is; the recorded list shows what was inserted, even after a detach.
  HRESULT DeleteColumn(int) override { return S_OK; }
  // IImageList
  HRESULT ImageListSetStrip(HBITMAP, HBITMAP, LONG, COLORREF) override { return S_OK; }

  std::vector<std::pair<std::string, int>> rows;
  std::vector<std::string> columns;
};

// One scripted reply of GetCall. The other fields count only if `hr` is S_OK; `type` 1 is shown as
// "Alphanumeric" and 0 as "Numeric".
struct Call {
  HRESULT hr;
  std::string address, port;
  int32_t requests, type;
};

class FakeCallList : public ICallList {
 public:
  // Holds its own copy of the calls, so a test that changes `calls` affects the next list opened
  // and not one already open.
  explicit FakeCallList(std::vector<Call> calls) : calls_(std::move(calls)) {}
  HRESULT Snapshot() override { return S_OK; }
  // Counts the failing entries too, so the node learns of a lost call only when it asks for that
  // row.
  HRESULT GetCount(int32_t* count) override {
    *count = static_cast<int32_t>(calls_.size());
    return S_OK;
  }
  HRESULT GetCall(int i, std::string* address, std::string* port, int32_t* requests, int32_t* type) override {
    // at() throws for an index outside the count, so reading past the end cannot pass unnoticed.
    const Call& c = calls_.at(static_cast<size_t>(i));
    // On failure the outputs stay unwritten, and the caller must go by the result.
    if (c.hr != S_OK) return c.hr;
    *address = c.address;
    *port = c.port;
    *requests = c.requests;
    *type = c.type;
    return S_OK;
  }

 private:
  std::vector<Call> calls_;
};

class FakeAdmin : public IQVNXAdmin {
 public:
  // Counts into the fixture's integer, because the node receives this object as its owner and may
  // destroy it before the test looks.
  explicit FakeAdmin(int* rescans) : rescans_(rescans) {}
  HRESULT ConfigurationRefresh() override { return S_OK; }
  HRESULT RemindersRefreshPersonList() override {
    ++*rescans_;
    return S_OK;
  }

 private:
  int* rescans_;
};

// Holds a node whose directory and service calls are both replaced. The tests steer the service
// through `state_`, `state_result`, `open_result` and `calls`, and read the outcome from
// `console`, `prompter`, `asked` and `rescans`.
class ConnectionQueue : public ::testing::Test {
 protected:
  // The order matters: the directory and the replaced calls are in place before the node is
  // created, so its constructor already meets them.
  void SetUp() override {
    auto directory = std::make_shared<qvnx::directory::MemoryDirectory>();
    directory->SetNamingContexts("DC=quorvane,DC=test", "CN=Configuration,DC=quorvane,DC=test");
    std::string error;
    ASSERT_TRUE(directory->LoadLdifFile(QVNX_SOURCE_ROOT "/tests/fixtures/ldap/seed.ldif", &error)) << error;
    use_ = std::make_unique<qvnx::directory::ScopedProvider>(directory);
    // ConnectorService() gives access to a table shared by the whole process, so the original is
    // kept for TearDown to put back.
    saved_ = ConnectorService();
    // The lambdas capture the fixture and read its members when called, so a test can change the
    // answers after SetUp. On an error the state is given as 0, which leaves the result as the
    // thing to check.
    ConnectorService().get_state = [this](const std::string& computer, uint32_t& state) {
      asked.push_back(computer);
      state = state_result == 0 ? state_ : 0;
      return state_result;
    };
    ConnectorService().open_call_list = [this](const std::string&, std::unique_ptr<ICallList>& out) {
      // The object is created on success only; `open_result` drives both the call list and the
      // admin object.
      if (open_result == S_OK) out = std::make_unique<FakeCallList>(calls);
      return open_result;
    };
    ConnectorService().open_admin = [this](const std::string&, std::unique_ptr<IQVNXAdmin>& out) {
      if (open_result == S_OK) out = std::make_unique<FakeAdmin>(&rescans);
      return open_result;
    };
    node_ = std::make_unique<CGWNode>(
        "LDAP://CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
        "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration,"
        "DC=quorvane,DC=test");
    // The box counts in the tests start from zero, so creating the node must not show one. The
    // message after << is evaluated only on failure, when boxes[0] exists.
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text;
  }
  void TearDown() override {
    // The node goes first, while the replaced calls and the directory still stand. `use_` is
    // declared after `node_` and would otherwise be destroyed before it. Putting the table back
    // then drops the lambdas that point into this fixture.
    node_.reset();
    ConnectorService() = saved_;
  }

  // Covers a call with and without a port, and both types.
  const std::vector<Call> kThree = {{S_OK, "TAP:5551234", "", 2, 1},
                                    {S_OK, "TAP:5559876", "/dev/ttyS0", 1, 1},
                                    {S_OK, "DTMF:5550000", "/dev/ttyS1", 3, 0}};

  qvnx::testing::TempRoot root;
  ScriptedPrompter prompter;
  FakeConsole console;
  uint32_t state_ = qvnx::service::SERVICE_RUNNING;
  uint32_t state_result = 0;
  HRESULT open_result = S_OK;
  // Copies `kThree`, which therefore has to be declared above it: members are initialised in the
  // order of declaration.
  std::vector<Call> calls = kThree;
  std::vector<std::string> asked;
  int rescans = 0;
  std::unique_ptr<CGWNode> node_;

 private:
  std::unique_ptr<qvnx::directory::ScopedProvider> use_;
  ServiceCalls saved_;
};

TEST_F(ConnectionQueue, ListpadShowsColumnsAndTheServicesCallsInOrder) {
  // Attaching with 1 inserts the columns and fills the list in one go; 0 detaches.
  EXPECT_EQ(node_->OnListpad(&console, 1), S_OK);
  EXPECT_EQ(console.columns, (std::vector<std::string>{"Terminal Address:200", "Format:-1", "Port:60",
                                                        "Message Requests:-1"}));
  ASSERT_EQ(console.rows.size(), 3u);
  // The second value is the image: 1 for the call without a port, 2 for those with one.
  EXPECT_EQ(console.rows[0], (std::pair<std::string, int>{"TAP:5551234|Alphanumeric||2", 1}));
  EXPECT_EQ(console.rows[1], (std::pair<std::string, int>{"TAP:5559876|Alphanumeric|/dev/ttyS0|1", 2}));
  EXPECT_EQ(console.rows[2], (std::pair<std::string, int>{"DTMF:5550000|Numeric|/dev/ttyS1|3", 2}));
  EXPECT_EQ(asked, std::vector<std::string>{"SRV1"}) << "the connector's computer is asked";
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_EQ(node_->OnListpad(&console, 0), S_OK);
  EXPECT_EQ(console.columns.size(), 4u) << "detaching adds nothing";
}

TEST_F(ConnectionQueue, RefreshSkipsRowsThatLeftAndEmptiesForAnEmptyQueue) {
  // The two failing entries stand in the middle, so "b" appears only if a failure skips its row
  // and does not end the loop.
  calls = {{S_OK, "a", "", 1, 1}, {6, "", "", 0, 0}, {14, "", "", 0, 0}, {S_OK, "b", "socket", 1, 0}};
  node_->TaskNotify(&console, 0, 0);
  ASSERT_EQ(console.rows.size(), 2u);
  EXPECT_EQ(console.rows[1].first, "b|Numeric|socket|1");
  // A count of zero must clear both the console's list and the node's own rows.
  calls.clear();
  node_->TaskNotify(&console, 0, 0);
  EXPECT_TRUE(console.rows.empty());
  EXPECT_TRUE(node_->Rows().empty());
}

TEST_F(ConnectionQueue, StoppedServiceChangesNothing) {
  node_->TaskNotify(&console, 0, 0);
  ASSERT_EQ(console.rows.size(), 3u);
  const LPARAM kept = console.rows.size();
  state_ = qvnx::service::SERVICE_STOPPED;
  // The queue is emptied along with the stop: had the node read it anyway, the three rows would be
  // gone.
  calls.clear();
  node_->TaskNotify(&console, 0, 0);
  EXPECT_EQ(console.rows.size(), static_cast<size_t>(kept));
  EXPECT_EQ(node_->Rows().size(), 3u);
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(ConnectionQueue, UnknownStateAsksAndNoKeepsTheList) {
  node_->TaskNotify(&console, 0, 0);
  // Any `state_` is now hidden behind an error, which leads to the question and not to the silent
  // return of a stopped service.
  state_result = 1722;
  calls.clear();
  prompter.answers = {IDNO};
  node_->TaskNotify(&console, 0, 0);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  const auto& box = prompter.boxes[0];
  EXPECT_EQ(box.caption, "Quorvane/ex Administrator");
  EXPECT_EQ(box.style, MB_ICONQUESTION | MB_YESNO);
  // rfind with position 0 can match at the start only, so this tests the beginning. The end is
  // compared further down, and the text between the two is left open.
  EXPECT_EQ(box.text.rfind("Unable to determine state of the QuorvaneEX service on SRV1.  ", 0), 0u) << box.text;
  const std::string tail =
      ".  If the service is not running, an attempt to view the connection queue will result in a  lengthy timeout "
      "ending with an error message.  Do you still want to attempt to read the queue?";
  EXPECT_EQ(box.text.substr(box.text.size() - tail.size()), tail);
  EXPECT_EQ(console.rows.size(), 3u);

  // The queue is still empty, so an empty list proves that this time it was read.
  prompter.answers = {IDYES};
  node_->TaskNotify(&console, 0, 0);
  EXPECT_TRUE(console.rows.empty()) << "Yes reads the queue";
}

TEST_F(ConnectionQueue, ServiceObjectNotAvailableWarns) {
  // The state query still reports a running service, so the failure comes from opening the call
  // list, and it gives a warning with OK instead of a question.
  open_result = HRESULT_FROM_WIN32(1722);
  node_->TaskNotify(&console, 0, 0);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].style, MB_ICONEXCLAMATION | MB_OK);
  EXPECT_EQ(prompter.boxes[0].text.rfind("Unable to connect with the QuorvaneEX service on SRV1.  ", 0), 0u);
  const std::string tail = ".  Make sure the QuorvaneEX service is running.";
  EXPECT_EQ(prompter.boxes[0].text.substr(prompter.boxes[0].text.size() - tail.size()), tail);
  EXPECT_TRUE(console.rows.empty());
  node_->TaskNotify(&console, 1, 0);
  EXPECT_EQ(prompter.boxes.size(), 1u) << "another task id does not refresh";
}

TEST_F(ConnectionQueue, RescanReminders) {
  node_->OnMenuCommand(&console, IDM_RESCAN_REMINDERS);
  EXPECT_EQ(rescans, 1);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text,
            "A task has been spawned to rescan the text messaging devices for changes to the Reminders configuration.");
  EXPECT_EQ(prompter.boxes[0].style, MB_ICONINFORMATION | MB_OK);

  // A service that is stopping counts as not running, so the admin object is not called and the
  // count stays at 1.
  state_ = qvnx::service::SERVICE_STOP_PENDING;
  node_->OnMenuCommand(&console, IDM_RESCAN_REMINDERS);
  EXPECT_EQ(rescans, 1);
  EXPECT_EQ(prompter.boxes.size(), 1u) << "not running: nothing, silently";

  // A failed state query asks here too, with a text of its own about rereading the configuration;
  // No must leave the count unchanged.
  state_result = 5;
  prompter.answers = {IDNO};
  node_->OnMenuCommand(&console, IDM_RESCAN_REMINDERS);
  EXPECT_EQ(rescans, 1);
  ASSERT_EQ(prompter.boxes.size(), 2u);
  const std::string tail = "  If the service is not running, an attempt to reread the Reminders configuration will "
                           "result in a  lengthy timeout ending with an error message.  Do you still want to attempt this?";
  EXPECT_EQ(prompter.boxes[1].text.substr(prompter.boxes[1].text.size() - tail.size()), tail);
}

}  // namespace
