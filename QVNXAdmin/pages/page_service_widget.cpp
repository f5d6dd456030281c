// The Service Providers page's widget: the sorted provider list with Add... and Remove, the provider
// dialog on Add and on a double-click, and the progress window "Service Provider List Change" of a
// propagation.

#include <dlfcn.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "QVNXAdmin/pages/page_service.h"
#include "common/access_ui/widgets/qt_access_dialog_host.h"
#include "common/access_ui/widgets/qt_text.h"

namespace qvnxadmin {

namespace {

namespace ids = providers::service_page;
using access_ui::ToQt;

// Qt cannot be unloaded from a running process (its global state outlives the library that brought it
// in), so when the console unloads this snap-in, Qt's widget library stays loaded.
const bool kQtKeptLoaded = [] {
  Dl_info info{};
  if (dladdr(static_cast<const void*>(&QWidget::staticMetaObject), &info) == 0 || info.dli_fname == nullptr) {
    return false;
  }
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}();

// The progress window: made without a parent and without buttons for one propagation, repainted after
// each device it shows (the pass blocks the console's thread).
class ProgressWindow : public providers::PropagationProgress {
 public:
  void Open() override {
    window_ = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->setWindowTitle("Service Provider List Change");
    auto* layout = new QVBoxLayout(window_);
    layout->addWidget(new QLabel("Propagating service provider change to devices...", window_));
    layout->addWidget(new QLabel("Now Processing", window_));
    device_ = new QLineEdit(window_);
    device_->setObjectName("1002");
    device_->setReadOnly(true);
    device_->setMinimumWidth(480);
    layout->addWidget(device_);
    window_->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void ShowDevice(const std::string& dn) override {
    if (window_ == nullptr) return;
    device_->setText(ToQt(dn));
    window_->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void Close() override {
    QApplication::restoreOverrideCursor();
    if (window_ != nullptr) window_->close();
  }

 private:
  QPointer<QDialog> window_;
  QLineEdit* device_ = nullptr;
};

class ServicePageWidget : public QWidget {
 public:
  ServicePageWidget(CPropPageService* page, QWidget* parent) : QWidget(parent), page_(page) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Service Providers:", this));
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(ids::kList));
    layout->addWidget(list_);
    auto* add = new QPushButton("Add...", this);
    add->setObjectName(QString::number(ids::kAdd));
    auto* remove = new QPushButton("Remove", this);
    remove->setObjectName(QString::number(ids::kRemove));
    layout->addWidget(add);
    layout->addWidget(remove);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
      if (!loading_) page_->controls().Select(ids::kList, row);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { page_->OnEdit(); });
    connect(add, &QPushButton::clicked, this, [this] { page_->OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { page_->OnRemove(); });
    Load();
  }

  void Load() {
    const auto& c = page_->controls();
    loading_ = true;
    list_->clear();
    for (const std::string& name : c.Get(ids::kList).items) list_->addItem(ToQt(name));
    list_->setCurrentRow(c.Get(ids::kList).selection);
    loading_ = false;
    for (int id : {ids::kAdd, ids::kRemove}) {
      if (auto* b = findChild<QPushButton*>(QString::number(id))) b->setEnabled(c.Enabled(id));
    }
  }

 private:
  CPropPageService* page_;
  QListWidget* list_;
  bool loading_ = false;
};

}  // namespace

QWidget* CPropPageService::CreateWidget(QWidget* parent) {
  auto* widget = new ServicePageWidget(this, parent);
  QPointer<ServicePageWidget> alive(widget);
  widget_refresh_ = [alive] {
    if (alive) alive->Load();
  };
  SetDialogRunner([alive](ServiceProviderEntry& entry) { return access_ui::RunProviderDialog(entry, alive); });
  SetProgressWindow(std::make_unique<ProgressWindow>());
  return widget;
}

}  // namespace qvnxadmin
