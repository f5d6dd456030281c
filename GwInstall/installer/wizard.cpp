/*
 * Shows the install choices as Qt wizard pages over one shared WizardModel. The pages hand what is
 * picked or typed to the model and ask it whether they are complete; emitting completeChanged
 * makes QWizard ask again and update its buttons. The path through the pages comes from their
 * nextId values. The model is held by reference and must outlive the wizard.
 */
#include "GwInstall/installer/wizard.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QWizardPage>

#include "platform/console/qt/qt_prompter.h"

namespace gwinstall {

namespace {

using qvnx::console::FromQString;
using qvnx::console::ToQString;

QString Id(int id) { return QString::number(id); }

// The parts every page has: the bitmap static at the left, the page text, the frame below.
QVBoxLayout* PageFrame(QWizardPage* page, int id) {
  page->setTitle(ToQString(WizardCaption(id)));
  // A layout built with the page as parent becomes the page's layout, so what is added to it
  // belongs to the page and is deleted with it.
  auto* outer = new QVBoxLayout(page);
  auto* row = new QHBoxLayout;
  auto* bitmap = new QLabel(page);
  bitmap->setObjectName(Id(kBitmapStatic));
  bitmap->setFixedWidth(120);
  row->addWidget(bitmap);
  auto* column = new QVBoxLayout;
  auto* text = new QLabel(ToQString(WizardText(id)), page);
  text->setWordWrap(true);
  column->addWidget(text);
  row->addLayout(column, 1);
  outer->addLayout(row, 1);
  auto* frame = new QFrame(page);
  frame->setObjectName(Id(kFrame));
  frame->setFrameShape(QFrame::HLine);
  outer->addWidget(frame);
  // The caller adds its own controls here, which places them below the page text and beside the
  // bitmap.
  return column;
}

class ListPage : public QWizardPage {
 public:
  ListPage(WizardModel& model, int id, int next) : model_(model), id_(id), next_(next) {
    list_ = new QListWidget(this);
    list_->setObjectName(Id(kListBox));
    PageFrame(this, id)->addWidget(list_);
    // The name can be empty when the list loses its current item. Select refuses a name that is
    // not in the page's list, so the stored choice survives that.
    connect(list_, &QListWidget::currentTextChanged, this, [this](const QString& name) {
      model_.Select(id_, FromQString(name));
      emit completeChanged();
    });
  }
  // QWizard calls this when the page is reached with Next, not with Back, so the list follows the
  // choices made on the pages before.
  void initializePage() override {
    // Must come before Names and Chosen: it loads the list and clears a choice the new list lacks.
    model_.Enter(id_);
    list_->clear();
    for (const std::string& name : model_.Names(id_)) list_->addItem(ToQString(name));
    const std::string chosen = Chosen();
    const auto found = list_->findItems(ToQString(chosen), Qt::MatchExactly);
    // The name chosen before, else the first one, as the list shows it current.
    if (!chosen.empty() && !found.isEmpty()) {
      list_->setCurrentItem(found.front());
    } else if (list_->count() > 0) {
      // Making the row current emits currentTextChanged, which stores the first name in the model,
      // so the page is complete without a click. With an empty list no name is chosen and Next
      // stays disabled.
      list_->setCurrentRow(0);
    }
  }
  bool isComplete() const override { return model_.Complete(id_); }
  int nextId() const override { return next_; }

 private:
  std::string Chosen() const {
    const InstallChoices& c = model_.choices();
    return id_ == kOrganizationPage ? c.organization : id_ == kAdminGroupPage ? c.admin_group : c.routing_group;
  }

  WizardModel& model_;
  int id_;
  int next_;
  QListWidget* list_;
};

class ParametersPage : public QWizardPage {
 public:
  explicit ParametersPage(WizardModel& model) : model_(model) {
    QVBoxLayout* column = PageFrame(this, kParametersPage);
    auto* grid = new QGridLayout;
    // The boxes take their text once, from the model's choices at the time the wizard is built.
    address_ = new QLineEdit(ToQString(model.choices().address_type), this);
    address_->setObjectName(Id(kAddressNameEdit));
    grid->addWidget(new QLabel("Address Name", this), 0, 0);
    grid->addWidget(address_, 0, 1);
    column->addLayout(grid);
    auto* cluster = new QLabel(
        "If installing on a non-clustered server, ignore the following setting.  If installing on a clustered "
        "server, enter the virtual server name", this);
    cluster->setWordWrap(true);
    column->addWidget(cluster);
    auto* grid2 = new QGridLayout;
    server_ = new QLineEdit(ToQString(model.choices().server), this);
    server_->setObjectName(Id(kServerNameEdit));
    grid2->addWidget(new QLabel("Server Name", this), 0, 0);
    grid2->addWidget(server_, 0, 1);
    column->addLayout(grid2);
    // SetParameters takes both texts, so an edit in either box sends both. Connecting after the
    // boxes are filled keeps the starting texts from triggering it.
    for (QLineEdit* edit : {address_, server_}) {
      connect(edit, &QLineEdit::textChanged, this, [this] {
        model_.SetParameters(FromQString(address_->text()), FromQString(server_->text()));
        emit completeChanged();
      });
    }
  }
  bool isComplete() const override { return model_.Complete(kParametersPage); }
  // -1 tells QWizard that no page follows, so it offers the Finish button here.
  int nextId() const override { return -1; }

 private:
  WizardModel& model_;
  QLineEdit* address_;
  QLineEdit* server_;
};

}  // namespace

InstallWizard::InstallWizard(WizardModel& model, QWidget* parent) : QWizard(parent), model_(model) {
  setWindowTitle("Quorvane/ex Setup");
  setWizardStyle(QWizard::ClassicStyle);
  setButtonText(QWizard::NextButton, "&Next >");
  setButtonText(QWizard::BackButton, "< &Back");
  setButtonText(QWizard::CancelButton, "Cancel");
  // Finish carries the same text as Next, so the last page looks like the others although its
  // button accepts the wizard.
  setButtonText(QWizard::FinishButton, "&Next >");
  // The last argument names the following page. The route is 13029, 13031, 13032, 13030; QWizard's
  // default of the next higher id would bring the parameters page second.
  setPage(kOrganizationPage, new ListPage(model, kOrganizationPage, kAdminGroupPage));
  setPage(kAdminGroupPage, new ListPage(model, kAdminGroupPage, kRoutingGroupPage));
  setPage(kRoutingGroupPage, new ListPage(model, kRoutingGroupPage, kParametersPage));
  setPage(kParametersPage, new ParametersPage(model));
  setStartId(kOrganizationPage);
}

}  // namespace gwinstall
