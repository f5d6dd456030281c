/*
 * Drives a PropertySheetModel without any window and checks the order in which it calls its pages.
 * TestPage writes each hook into a shared Log, and the sheet's notify function writes delivered
 * property changes into the same Log, so one joined string shows hooks and notifications in
 * sequence. Sheet builds the model, adds the pages and starts it; a test then switches pages,
 * applies or closes, and compares the log. The last tests cover the notify handle's lifetime, the
 * sheet registry and the help handler.
 */
#include "QVNXConsole/core/property_sheet.h"

#include <gtest/gtest.h>

#include "platform/console/runtime/console_runtime.h"

namespace {

using qvnx::console::PropertySheetModel;

// A page that records its hooks into a shared log and answers as told; applying reports a property
// change with its number, as the snap-ins' pages do.
struct Log {
  std::vector<std::string> calls;
  std::vector<LPARAM> delivered;
};

// The log and the handle belong to the Sheet and are only pointed to, so both must outlive the
// page.
class TestPage : public PropertyPage {
 public:
  TestPage(int n, Log* log, LONG_PTR* handle) : n_(n), log_(log), handle_(handle) {}
  std::string Title() const override { return "Page " + std::to_string(n_); }
  bool OnInitDialog() override { return Note("init"); }
  bool OnSetActive() override { return Note("active"); }
  // The call is noted before the refusal is looked at, so a refused kill shows in the log too.
  bool OnKillActive() override { return Note("kill") && !refuse_kill; }
  bool OnApply() override {
    Note("apply");
    // Returning before the notification means that a page which fails to apply reports no change.
    if (refuse_apply) return false;
    EXPECT_EQ(MMCPropertyChangeNotify(*handle_, n_), S_OK);
    SetModified(false);
    return true;
  }
  void OnOK() override { Note("ok"); }
  void OnCancel() override { Note("cancel"); }

  bool refuse_kill = false;
  bool refuse_apply = false;

 private:
  // Returns true so that a hook can log and agree in one expression.
  bool Note(const char* what) {
    log_->calls.push_back(std::to_string(n_) + ":" + what);
    return true;
  }
  int n_;
  Log* log_;
  LONG_PTR* handle_;
};

// Must stay where it was built: the notify function captures `this`, and the pages hold the
// addresses of `log` and `handle`. The model is declared last so that it is destroyed first, while
// those members still exist.
struct Sheet {
  Log log;
  LONG_PTR handle = 0;
  std::vector<TestPage*> pages;
  std::unique_ptr<PropertySheetModel> model;

  explicit Sheet(int count) {
    model = std::make_unique<PropertySheetModel>("Node", [this](LPARAM p) {
      log.calls.push_back("notify:" + std::to_string(p));
      log.delivered.push_back(p);
    });
    handle = model->notify_handle();
    for (int i = 0; i < count; ++i) {
      auto page = std::make_unique<TestPage>(i, &log, &handle);
      // The raw pointer is kept for the test to set refusals; the model owns the page from the
      // next line on.
      pages.push_back(page.get());
      model->AddPage(std::move(page));
    }
    model->Start();
    // Drops what Start logged for the first page, so a test sees only the calls it causes.
    log.calls.clear();
  }
};

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

// Apply asks only the current page for permission to leave, applies the shown pages by index, and
// delivers the queued changes last. With visits {2, 1} the pages were shown as 0, 2, 1 and page 1
// is current: the log has 1:kill, then applies 0, 1, 2, then notify 0, 1, 2.
TEST(PropertySheet, ApplyRunsShownPagesInOrderThenNotifies) {
  struct Row {
    const char* label;
    std::vector<int> visit;  // pages made current after the first, in order
    std::string want;
  } rows[] = {
      {"only the first page shown", {}, "0:kill 0:apply notify:0"},
      {"pages shown out of order apply in page order", {2, 1},
       "1:kill 0:apply 1:apply 2:apply notify:0 notify:1 notify:2"},
      {"a page never shown does not apply", {2}, "2:kill 0:apply 2:apply notify:0 notify:2"},
  };
  for (const Row& r : rows) {
    Sheet s(3);
    for (int i : r.visit) ASSERT_TRUE(s.model->SetActive(i)) << r.label;
    s.log.calls.clear();
    EXPECT_TRUE(s.model->Apply()) << r.label;
    EXPECT_EQ(Join(s.log.calls), r.want) << r.label;
  }
}

TEST(PropertySheet, PageThatFailsKeepsTheFocusAndStopsTheApply) {
  Sheet s(3);
  ASSERT_TRUE(s.model->SetActive(1));
  ASSERT_TRUE(s.model->SetActive(2));
  s.pages[1]->refuse_apply = true;
  s.log.calls.clear();
  EXPECT_FALSE(s.model->Apply());
  EXPECT_EQ(s.model->current(), 1) << "the failing page becomes current";
  EXPECT_EQ(Join(s.log.calls), "2:kill 0:apply 1:apply notify:0 1:active")
      << "page 2 is not applied; page 0 did apply and its change is delivered";
  // Ok goes through the same apply, and page 1 still refuses, so the sheet must not close.
  EXPECT_FALSE(s.model->Ok());
  EXPECT_FALSE(s.model->closed());
}

TEST(PropertySheet, KillActiveRefusalKeepsThePage) {
  Sheet s(2);
  s.pages[0]->refuse_kill = true;
  EXPECT_FALSE(s.model->SetActive(1));
  EXPECT_EQ(s.model->current(), 0);
  // Page 1 was never initialised, so it must not count as shown; otherwise a later apply would
  // include it.
  EXPECT_FALSE(s.model->WasShown(1));
  EXPECT_FALSE(s.model->Apply()) << "nothing applies while the current page refuses";
  EXPECT_TRUE(s.log.delivered.empty());
}

// Page 0 had its init during Start, before the log was cleared, so only 1:init appears. Returning
// to page 1 adds 1:active without a second init.
TEST(PropertySheet, InitOnceActiveEachTime) {
  Sheet s(2);
  ASSERT_TRUE(s.model->SetActive(1));
  ASSERT_TRUE(s.model->SetActive(0));
  ASSERT_TRUE(s.model->SetActive(1));
  EXPECT_EQ(Join(s.log.calls), "0:kill 1:init 1:active 1:kill 0:active 0:kill 1:active");
}

TEST(PropertySheet, OkCancelAndButtons) {
  {
    Sheet s(2);
    ASSERT_TRUE(s.model->SetActive(1));
    s.log.calls.clear();
    EXPECT_TRUE(s.model->Ok());
    EXPECT_TRUE(s.model->closed());
    // The ok hooks run after all applies and notifications, so a page can rely on the changes
    // having been delivered.
    EXPECT_EQ(Join(s.log.calls), "1:kill 0:apply 1:apply notify:0 notify:1 0:ok 1:ok");
  }
  {
    Sheet s(2);
    EXPECT_FALSE(s.model->apply_enabled());
    s.pages[0]->SetModified(true);
    EXPECT_TRUE(s.model->apply_enabled());
    EXPECT_FALSE(s.model->cancel_is_close());
    s.pages[0]->CancelToClose();
    EXPECT_TRUE(s.model->cancel_is_close());
    s.model->Cancel();
    EXPECT_TRUE(s.model->closed());
    // Page 1 was never shown and therefore gets no cancel call.
    EXPECT_EQ(Join(s.log.calls), "0:cancel") << "cancel applies nothing, also after cancel-to-close";
  }
}

// The handle is copied out of the block because it has to be tried again after the sheet is
// destroyed. A stale handle must give an error, not reach the dead sheet's notify function.
TEST(PropertySheet, NotifyHandleEndsWithTheSheet) {
  LONG_PTR handle = 0;
  {
    Sheet s(1);
    handle = s.handle;
    EXPECT_EQ(MMCPropertyChangeNotify(handle, 7), S_OK) << "outside an apply: delivered at once";
    EXPECT_EQ(s.log.delivered, std::vector<LPARAM>{7});
  }
  EXPECT_EQ(MMCPropertyChangeNotify(handle, 7), E_INVALIDARG);
}

// The registry keeps a plain pointer and does not own the sheet: the model is still owned by `a`
// after Remove.
TEST(SheetRegistry, OneSheetPerKey) {
  qvnx::console::SheetRegistry r;
  Sheet a(1);
  EXPECT_EQ(r.Find("node"), nullptr);
  r.Add("node", a.model.get());
  EXPECT_EQ(r.Find("node"), a.model.get());
  r.Remove("node");
  EXPECT_EQ(r.Find("node"), nullptr);
}

TEST(PropertyHelp, TopicsGoToTheHelpHandler) {
  std::string shown;
  qvnx::console::SetHelpHandler([&](const std::string& topic) { shown = topic; });
  EXPECT_EQ(MMCPropertyHelp(u"QuorvaneEX.chm::Configuring Pager Recipients.htm"), S_OK);
  EXPECT_EQ(shown, "QuorvaneEX.chm::Configuring Pager Recipients.htm");
  // The handler captures the local string by reference and is kept outside this test, so it must
  // be cleared before the string goes away.
  qvnx::console::SetHelpHandler(nullptr);
}

}  // namespace
