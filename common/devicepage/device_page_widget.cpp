// The device page's widget: the controls of template 127 laid out as the dialog shows them, each with
// its control id as object name. It copies the control set into the widgets (Load), writes the user's
// changes back into it and calls the page's handlers; the rules are the page's.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

#include "common/access_ui/widgets/qt_access_dialog_host.h"
#include "common/access_ui/widgets/qt_text.h"
#include "common/devicepage/device_page.h"
#include "common/devicepage/hour_grid.h"
#include "common/devicepage/page_ids.h"

namespace devicepage {

namespace {

using access_ui::FromQt;
using access_ui::ToQt;
using qvnx::console::ControlSet;

// Object names are the decimal control ids, so the cell with id 1106 is named "1106". Load looks
// widgets up by the same string, so each id may be given to one widget.
QString Name(int id) { return QString::number(id); }

// One hour cell: filled when on. A press flips it; moving with the button held paints the cells
// under the pointer with the state of the press (the grid finds the cell under the pointer).
class HourCell : public QWidget {
 public:
  // The cell stores its id and no on/off state of its own, so whatever changes the control set
  // needs just an update() to show. The page must outlive the cell.
  HourCell(CProp* page, int id, QWidget* parent) : QWidget(parent), page_(page), id_(id) {
    setObjectName(Name(id));
    setFixedSize(14, 18);
    setMouseTracking(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const bool on = page_->controls().Checked(id_);
    p.fillRect(rect().adjusted(1, 1, -1, -1), on ? QColor(0x2e, 0x8b, 0x57) : QColor(0xf4, 0xf4, 0xf4));
    p.setPen(Qt::gray);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the -1: a 13
    // by 17 rectangle fills the 14 by 18 cell exactly.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && PressHourCell(page_->controls(), id_)) update();
  }
  // Qt keeps sending moves to the cell that was pressed, even when the pointer is over another
  // one. The position is therefore mapped to the shared parent and the cell is looked up there.
  // Over a label, a button or empty space the cast gives null and nothing happens.
  void mouseMoveEvent(QMouseEvent* e) override {
    QWidget* grid = parentWidget();
    auto* under = dynamic_cast<HourCell*>(grid->childAt(mapTo(grid, e->position().toPoint())));
    if (under != nullptr && DragOverHourCell(page_->controls(), under->id_, e->buttons() & Qt::LeftButton)) {
      under->update();
    }
  }

 private:
  CProp* page_;
  int id_;
};

// Builds its child widgets once, then moves data both ways between them and the page's control
// set. User signals write a value into the set and call the page; Load copies the set back. While
// loading_ is true, the signals that Qt also emits for changes made by code are ignored, so
// showing values does not count as editing them.
class DevicePageWidget : public QWidget {
 public:
  DevicePageWidget(CProp* page, QWidget* parent) : QWidget(parent), page_(page) {
    auto* top = new QVBoxLayout(this);
    top->addLayout(ServiceRow());
    top->addWidget(AccessGroup());
    top->addWidget(PinGroup());
    top->addLayout(OptionsRow());
    top->addWidget(HoursGroup());
    // Load comes last because it finds the children by name and uses reminder_, which OptionsRow
    // creates.
    Load();
  }

  void Load() {
    loading_ = true;
    const ControlSet& c = page_->controls();
    for (int id : c.Order()) {
      QWidget* w = findChild<QWidget*>(Name(id));
      // A control with no widget here is passed over. The reminder edit and the push buttons match
      // none of the branches below, so this loop sets just their enabled state; the reminder text
      // follows in LoadReminder.
      if (w == nullptr) continue;
      const auto& control = c.Get(id);
      w->setEnabled(control.enabled);
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // setText moves the cursor to the end, so text that already matches is left alone.
        // Otherwise a refresh during typing would disturb the field being edited.
        if (e->text() != ToQt(control.text)) e->setText(ToQt(control.text));
      } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(ToQt(control.text));
      } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
        b->setChecked(control.checked);
      } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
        // The two radio buttons form an exclusive group, in which Qt ignores unchecking the
        // checked one. Going from alphanumeric to numeric, the first call has no effect and
        // checking the second button then clears the first.
        r->setChecked(control.checked);
      } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        box->clear();
        for (const std::string& item : control.items) box->addItem(ToQt(item));
        // Selecting must follow the refill, since clear() drops the current index. Qt takes -1 as
        // no selection.
        box->setCurrentIndex(control.selection);
      } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        list->clear();
        for (const std::string& item : control.items) list->addItem(ToQt(item));
        list->setCurrentRow(control.selection);
      } else if (dynamic_cast<HourCell*>(w) != nullptr) {
        w->update();
      }
    }
    LoadReminder();
    loading_ = false;
  }

 protected:
  // Leaving the reminder field lets the page process the name, then shows the resulting text and
  // underline. The guard is needed because setPlainText emits textChanged. The base class result
  // is returned so that the edit still handles the focus change itself.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == reminder_ && event->type() == QEvent::FocusOut) {
      page_->OnKillfocusReminderSender();
      loading_ = true;
      LoadReminder();
      // Scrolls back to the beginning, so that a name wider than the one-line field shows its
      // first characters.
      reminder_->moveCursor(QTextCursor::Start);
      loading_ = false;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  QCheckBox* Check(int id) {
    auto* b = new QCheckBox(ToQt(page_->controls().Get(id).caption), this);
    b->setObjectName(Name(id));
    // clicked comes from the user and not from setChecked, so no loading_ test is needed. The
    // state is stored before a page handler runs, so that the handler sees the new value.
    connect(b, &QCheckBox::clicked, this, [this, id](bool on) {
      page_->controls().SetChecked(id, on);
      if (id == ids::kDifferentPins) {
        page_->OnDifferentPins();
      } else if (id == ids::kOverrideFormat) {
        page_->OnOverrideFormat();
      } else {
        page_->SetModified(true);
      }
    });
    return b;
  }
  QLineEdit* Edit(int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(Name(id));
    connect(e, &QLineEdit::textChanged, this, [this, id](const QString& text) {
      // textChanged also fires for setText in Load. Without this test, merely filling the page
      // would mark it as modified.
      if (loading_) return;
      page_->controls().SetText(id, FromQt(text));
      page_->SetModified(true);
    });
    return e;
  }
  QPushButton* Button(int id, void (CProp::*handler)()) {
    auto* b = new QPushButton(ToQt(page_->controls().Get(id).caption), this);
    b->setObjectName(Name(id));
    CProp* page = page_;
    connect(b, &QPushButton::clicked, this, [page, handler] { (page->*handler)(); });
    return b;
  }
  // Created empty; Load supplies the text from the control of the same id.
  QLabel* Label(int id) {
    auto* l = new QLabel(this);
    l->setObjectName(Name(id));
    return l;
  }

  QLayout* ServiceRow() {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Service:", this));
    auto* box = new QComboBox(this);
    box->setObjectName(Name(ids::kService));
    box->setMinimumWidth(180);
    // activated reports picks by the user, unlike currentIndexChanged, which would also fire while
    // Load clears and refills the box.
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
      page_->controls().Select(ids::kService, index);
      page_->OnSelchangeService();
    });
    row->addWidget(box);
    auto* group = new QButtonGroup(this);
    for (int id : {ids::kAlphanumeric, ids::kNumeric}) {
      auto* r = new QRadioButton(ToQt(page_->controls().Get(id).caption), this);
      r->setObjectName(Name(id));
      group->addButton(r);
      connect(r, &QRadioButton::clicked, this, [this, id] {
        // Just the clicked button reports, so both states are written here. A click on numeric
        // stores false for alphanumeric and true for numeric.
        page_->controls().SetChecked(ids::kAlphanumeric, id == ids::kAlphanumeric);
        page_->controls().SetChecked(ids::kNumeric, id == ids::kNumeric);
        page_->OnTypeChange();
      });
      row->addWidget(r);
    }
    row->addWidget(Check(ids::kTwoWay));
    row->addStretch();
    return row;
  }

  QWidget* AccessGroup() {
    auto* group = new QGroupBox("Access Numbers and Addresses", this);
    auto* row = new QHBoxLayout(group);
    auto* list = new QListWidget(group);
    list->setObjectName(Name(ids::kAccessList));
    list->setMinimumHeight(70);
    connect(list, &QListWidget::currentRowChanged, this, [this](int r) {
      // Clearing and refilling the list changes the current row several times. Without this test
      // those passing rows would overwrite the stored selection and start Load again from inside
      // itself.
      if (loading_) return;
      page_->controls().Select(ids::kAccessList, r);
      page_->OnSelchangeAddress();
      Load();
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { page_->OnEditAddress(); });
    row->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    QPushButton* up = Button(ids::kUp, &CProp::OnMoveUp);
    QPushButton* down = Button(ids::kDown, &CProp::OnMoveDown);
    up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    for (QPushButton* b : {up, down, Button(ids::kAdd, &CProp::OnAddAddress), Button(ids::kDelete, &CProp::OnDeleteAddress)}) {
      // Qt reads '&' in a button text as a shortcut marker. Removing it here changes the shown
      // text and leaves the caption in the control set as it is.
      b->setText(b->text().remove('&'));
      buttons->addWidget(b);
    }
    row->addLayout(buttons);
    return group;
  }

  QWidget* PinGroup() {
    auto* group = new QGroupBox("PINs", this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel("PIN", group), 0, 1);
    grid->addWidget(Check(ids::kRedirect), 0, 2);
    // Index i ties together a row's label, PIN and redirect PIN. Row 0 holds the headings, so the
    // five entries take rows 1 to 5 and the check boxes below start at row 6.
    for (int i = 0; i < 5; ++i) {
      grid->addWidget(Label(ids::kRowLabels[i]), i + 1, 0);
      grid->addWidget(Edit(ids::kPins[i]), i + 1, 1);
      grid->addWidget(Edit(ids::kRedirectPins[i]), i + 1, 2);
    }
    grid->addWidget(Check(ids::kDifferentPins), 6, 0, 1, 2);
    grid->addWidget(Check(ids::kEncryptPins), 6, 2);
    return group;
  }

  QLayout* OptionsRow() {
    auto* row = new QHBoxLayout;
    auto* format = new QGroupBox("Message Options", this);
    auto* f = new QGridLayout(format);
    f->addWidget(Check(ids::kOverrideFormat), 0, 0, 1, 3);
    f->addWidget(new QLabel("Send only:", format), 1, 0, 1, 3);
    f->addWidget(Check(ids::kFrom), 2, 0);
    f->addWidget(Check(ids::kSubject), 2, 1);
    f->addWidget(Check(ids::kBody), 2, 2);
    f->addWidget(Check(ids::kSendCounter), 3, 0, 1, 2);
    f->addWidget(Edit(ids::kCounter), 3, 2);
    row->addWidget(format);
    auto* reminders = new QGroupBox("Forward Outlook Reminders From", this);
    auto* r = new QVBoxLayout(reminders);
    reminder_ = new QTextEdit(reminders);
    reminder_->setObjectName(Name(ids::kReminderSender));
    reminder_->setAcceptRichText(false);
    reminder_->setFixedHeight(reminder_->fontMetrics().height() + 12);
    reminder_->setLineWrapMode(QTextEdit::NoWrap);
    // A name, not a text: Tab moves on to the next control instead of going into the name.
    reminder_->setTabChangesFocus(true);
    reminder_->installEventFilter(this);
    connect(reminder_, &QTextEdit::textChanged, this, [this] {
      if (loading_) return;
      page_->controls().SetText(ids::kReminderSender, FromQt(reminder_->toPlainText()));
      // Focus is read once, before the page runs, so the handler and the underline decision use
      // the same answer. Typing removes the underline at once, because an edited name is no longer
      // the one that was resolved.
      const bool focus = reminder_->hasFocus();
      page_->OnChangeReminderSender(focus);
      if (focus) Underline(false);
    });
    r->addWidget(reminder_);
    r->addWidget(Check(ids::kOutOfOffice));
    row->addWidget(reminders);
    return row;
  }

  QWidget* HoursGroup() {
    auto* group = new QGroupBox("Allowable Messaging Times", this);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(0);
    // Labels every third hour on a 12-hour clock: 12 stays 12, 15 becomes 3 and 21 becomes 9.
    // Column 0 belongs to the row buttons, so hour h sits in column h + 1.
    for (int h = 3; h < 24; h += 3) grid->addWidget(new QLabel(QString::number(h % 12 ? h % 12 : 12), group), 0, h + 1);
    const struct {
      int button;
      HourRow row;
      void (CProp::*handler)();
    } rows[] = {{ids::kWeekdays, HourRow::kWeekdays, &CProp::OnWeekdays},
                {ids::kWeekends, HourRow::kWeekends, &CProp::OnWeekends}};
    // The cells end at column 24. This empty column takes the spare width, which keeps them side
    // by side.
    grid->setColumnStretch(25, 1);
    int line = 1;
    for (const auto& r : rows) {
      QPushButton* button = Button(r.button, r.handler);
      button->setFixedWidth(90);
      grid->addWidget(button, line, 0);
      // Both rows share one parent, which is what lets a drag begun in one row continue into the
      // other.
      for (int h = 0; h < 24; ++h) grid->addWidget(new HourCell(page_, HourCellId(r.row, h), group), line, h + 1);
      ++line;
    }
    return group;
  }

  // Format changes emit textChanged too, so the guard is raised here. The old value is restored
  // instead of false, because Load calls this with the guard already up and still needs it
  // afterwards.
  void Underline(bool on) {
    const bool was = loading_;
    loading_ = true;
    QTextCursor cursor(reminder_->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontUnderline(on);
    cursor.mergeCharFormat(format);
    // Selecting the document covers existing text; the current format covers what is typed next,
    // also when the field is empty.
    QTextCharFormat current = reminder_->currentCharFormat();
    current.setFontUnderline(on);
    reminder_->setCurrentCharFormat(current);
    loading_ = was;
  }

  // Callers must hold loading_, as setPlainText emits textChanged. The underline is applied even
  // when the text is unchanged, since the name may have become resolved meanwhile.
  void LoadReminder() {
    const QString text = ToQt(page_->controls().Text(ids::kReminderSender));
    if (reminder_->toPlainText() != text) reminder_->setPlainText(text);
    Underline(page_->reminder_resolved());
  }

  CProp* page_;
  QTextEdit* reminder_ = nullptr;
  bool loading_ = false;
};

}  // namespace

QWidget* CProp::CreateWidget(QWidget* parent) {
  auto* widget = new DevicePageWidget(this, parent);
  // The page may outlive its widget, so the refresh callback holds a guarded pointer and does
  // nothing once the widget is destroyed. Calling this again replaces both the callback and the
  // dialog host, so refreshes then reach the newest widget.
  QPointer<DevicePageWidget> alive(widget);
  SetRefresh([alive] {
    if (alive) alive->Load();
  });
  SetDialogHost(std::make_unique<access_ui::QtAccessDialogHost>(widget));
  return widget;
}

}  // namespace devicepage
