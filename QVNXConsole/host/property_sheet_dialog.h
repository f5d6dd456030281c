#pragma once
// A property sheet on screen: one tab per page of a PropertySheetModel, OK / Cancel / Apply / Help.
// Tab changes, the buttons and closing the window go to the model, which decides (a page that refuses
// to be left or to apply keeps the focus); the dialog mirrors the model after each step. Non-modal;
// it tells `closed` when the model has closed, and the console then forgets the sheet.

#include <functional>
#include <vector>

#include <QDialog>

#include "QVNXConsole/core/property_sheet.h"

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

namespace qvnx::console {

class QtPageWidget;

class PropertySheetDialog : public QDialog {
  Q_OBJECT
 public:
  // `help` shows a page's help topic.
  PropertySheetDialog(PropertySheetModel* model, std::function<void(const std::string&)> help, QWidget* parent);
  PropertySheetModel* model() const { return model_; }
  QTabWidget* tabs() const { return tabs_; }
  // Mirrors the model: the current tab and the buttons, and with `reload_page` the current page's
  // widgets from its control set (after a page change or an apply).
  void Refresh(bool reload_page);

  std::function<void()> closed;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void StoreCurrent();
  void FocusPage(QWidget* page);
  void Finish();

  PropertySheetModel* model_;
  std::function<void(const std::string&)> help_;
  QTabWidget* tabs_;
  std::vector<QtPageWidget*> pages_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* apply_;
  bool syncing_ = false;
};

}  // namespace qvnx::console
