// The property sheet on screen (offscreen platform): tabs, buttons and widgets follow the sheet's
// rules, and controls are found by their ids.

#include "QVNXConsole/host/property_sheet_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "platform/console/tests/qt_test_env.h"

namespace {

using namespace qvnx::console;

constexpr int IDC_NAME = 1001;

// A page with one edit field whose OnApply can fail, succeed or succeed with cancel-to-close,
// depending on the name typed.
class NamePage : public PropertyPage {
 public:
  NamePage(std::string title, bool* closed) : title_(std::move(title)), closed_(closed) {
    controls().Add(IDC_NAME, ControlKind::kEdit, "Name");
  }
  std::string Title() const override { return title_; }
  bool OnInitDialog() override {
    controls().SetText(IDC_NAME, "initial");
    return true;
  }
  // An empty name does not apply; a name "lock" turns Cancel into Close.
  bool OnApply() override {
    if (controls().Text(IDC_NAME).empty()) return false;
    if (controls().Text(IDC_NAME) == "lock") CancelToClose();
    // Set only on success, so an empty value tells the test that this page was not applied.
    applied = controls().Text(IDC_NAME);
    SetModified(false);
    return true;
  }
  std::string applied;

 private:
  std::string title_;
  bool* closed_;
};

// Null until the tab is first shown, because the page makes its widgets in its first Load.
QLineEdit* NameField(PropertySheetDialog& d, int tab) {
  return d.tabs()->widget(tab)->findChild<QLineEdit*>(QString::number(IDC_NAME));
}

QPushButton* Button(PropertySheetDialog& d, const QString& text) {
  for (QPushButton* b : d.findChildren<QPushButton*>()) {
    // Qt may put a mnemonic "&" in a button's text; it is removed from a copy before comparing.
    if (b->text().remove('&') == text) return b;
  }
  return nullptr;
}

TEST(PropertySheetDialog, ButtonsFollowTheSheet) {
  qvnx::console::testing::App();
  bool closed = false;
  PropertySheetModel model("Connector", [](LPARAM) {});
  auto first = std::make_unique<NamePage>("General", &closed);
  auto second = std::make_unique<NamePage>("Logging", &closed);
  // The model takes over the pages, so these pointers are kept to read what was applied.
  NamePage* p1 = first.get();
  NamePage* p2 = second.get();
  model.AddPage(std::move(first));
  model.AddPage(std::move(second));
  model.Start();
  auto* dialog = new PropertySheetDialog(&model, nullptr, nullptr);
  dialog->closed = [&] { closed = true; };
  dialog->show();

  ASSERT_NE(NameField(*dialog, 0), nullptr) << "controls carry their ids as object names";
  EXPECT_EQ(NameField(*dialog, 0)->text(), "initial");
  QPushButton* apply = Button(*dialog, "Apply");
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(apply->isEnabled());
  NameField(*dialog, 0)->setText("");
  // setText alone does not emit textEdited, so the signal is sent by hand to mark the page
  // modified as typing would.
  emit NameField(*dialog, 0)->textEdited("");
  EXPECT_TRUE(apply->isEnabled());

  // Leaving the tab stores the empty name in the first page; its failure shows only at Apply.
  dialog->tabs()->setCurrentIndex(1);
  EXPECT_EQ(model.current(), 1);
  NameField(*dialog, 1)->setText("lock");
  emit NameField(*dialog, 1)->textEdited("lock");
  // Stores "lock" in the second page, then applies from the first page, whose empty name fails.
  apply->click();
  EXPECT_EQ(model.current(), 0) << "the page that fails keeps the focus";
  EXPECT_EQ(dialog->tabs()->currentIndex(), 0);
  EXPECT_TRUE(p2->applied.empty()) << "the pages after it were not applied";

  // No signal is needed here: Apply is still enabled after the failure, and the click stores
  // "Desk" first.
  NameField(*dialog, 0)->setText("Desk");
  apply->click();
  EXPECT_EQ(p1->applied, "Desk");
  EXPECT_EQ(p2->applied, "lock");
  ASSERT_NE(Button(*dialog, "Close"), nullptr) << "cancel-to-close";
  // The dialog deletes itself later through deleteLater, so the test does not delete it.
  Button(*dialog, "Close")->click();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(model.closed());
}

}  // namespace
