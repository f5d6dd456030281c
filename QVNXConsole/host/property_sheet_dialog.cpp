#include "QVNXConsole/host/property_sheet_dialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "QVNXConsole/host/qt_page.h"
#include "platform/console/qt/qt_prompter.h"

namespace qvnx::console {

PropertySheetDialog::PropertySheetDialog(PropertySheetModel* model, std::function<void(const std::string&)> help,
                                         QWidget* parent)
    : QDialog(parent), model_(model), help_(std::move(help)) {
  setWindowTitle(ToQString(model_->title() + " Properties"));
  setObjectName("PropertySheet");
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setUsesScrollButtons(false);  // the sheet is as wide as its tabs: every tab's title is seen
  layout->addWidget(tabs_);
  for (size_t i = 0; i < model_->page_count(); ++i) {
    auto* page = new QtPageWidget(&model_->page(i), tabs_);
    pages_.push_back(page);
    tabs_->addTab(page, ToQString(model_->page(i).Title()));
  }
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QDialogButtonBox::Ok);
  cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
  apply_ = buttons->addButton(QDialogButtonBox::Apply);
  QPushButton* help_button = buttons->addButton(QDialogButtonBox::Help);
  layout->addWidget(buttons);
  // Return presses OK wherever the focus is, as in a Windows property sheet; the other buttons take
  // Return only as a click of their own when they are pressed with Space.
  ok_->setDefault(true);
  for (QPushButton* b : {cancel_, apply_, help_button}) b->setAutoDefault(false);

  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (syncing_) return;
    StoreCurrent();
    // A page that refuses to be left stays current; Refresh turns the tab back to it.
    (void)model_->SetActive(index);
    Refresh(true);
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    StoreCurrent();
    if (model_->Ok()) {
      Finish();
    } else {
      Refresh(true);
    }
  });
  connect(apply_, &QPushButton::clicked, this, [this] {
    StoreCurrent();
    (void)model_->Apply();  // a page that refuses says why itself; Refresh shows where the sheet stands
    Refresh(true);
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(help_button, &QPushButton::clicked, this, [this] {
    if (model_->current() >= 0 && help_) help_(model_->page(model_->current()).HelpTopic());
  });
  // A page marked modified only changes the buttons: the widgets keep what the user typed.
  model_->on_change = [this] {
    if (!syncing_) Refresh(false);
  };
  Refresh(true);
}

void PropertySheetDialog::StoreCurrent() {
  if (model_->current() >= 0) pages_[model_->current()]->Store();
}

void PropertySheetDialog::Refresh(bool reload_page) {
  syncing_ = true;
  if (model_->current() >= 0) {
    tabs_->setCurrentIndex(model_->current());
    if (reload_page) {
      pages_[model_->current()]->Load();
      FocusPage(pages_[model_->current()]);
      // A page's widget is made on its first view: the sheet grows to show all of it.
      layout()->activate();
      resize(size().expandedTo(minimumSizeHint()));
    }
  }
  apply_->setEnabled(model_->apply_enabled());
  cancel_->setText(model_->cancel_is_close() ? tr("Close") : tr("Cancel"));
  syncing_ = false;
}

// After a page change the focus goes into the page (onto its first control that takes it), unless the
// page already put it on one of its controls; it never stays on a button below the sheet.
void PropertySheetDialog::FocusPage(QWidget* page) {
  QWidget* focused = focusWidget();
  if (focused != nullptr && page->isAncestorOf(focused)) return;
  // The window's focus chain is a ring through every widget; a page's controls, made on its first
  // view, may stand anywhere in it.
  for (QWidget* w = page->nextInFocusChain(); w != nullptr && w != page; w = w->nextInFocusChain()) {
    if (page->isAncestorOf(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
  tabs_->tabBar()->setFocus(Qt::TabFocusReason);
}

void PropertySheetDialog::reject() {
  model_->Cancel();
  Finish();
}

void PropertySheetDialog::closeEvent(QCloseEvent* event) {
  if (!model_->closed()) model_->Cancel();
  event->accept();
  Finish();
}

void PropertySheetDialog::Finish() {
  model_->on_change = nullptr;
  hide();
  if (closed) {
    auto done = std::move(closed);
    closed = nullptr;
    done();
  }
  deleteLater();
}

}  // namespace qvnx::console
