/*
 * Shows a ControlSet as Qt widgets and keeps the two in step. The constructor makes one widget per
 * control, lays it out in a form and names it by its id, which is how Load and StoreChecks find it
 * later. A user's action is first stored in the set, then Forward passes it to the sink and calls
 * Load, which copies the whole set back to the widgets. The flag loading_ is set while the code
 * itself changes widgets, so that the signals this raises are not taken for user input.
 */
#include "QVNXAdmin/pages/page_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include "platform/base/cp1252.h"

namespace qvnxadmin {

using qvnx::console::Control;
using qvnx::console::ControlKind;

// The control set holds ANSI text and Qt holds Unicode, so text crosses between them through this
// pair, with UTF-8 as the step between.
QString ToQ(const std::string& ansi) { return QString::fromStdString(qvnx::base::AnsiToUtf8(ansi)); }
std::string FromQ(const QString& text) { return qvnx::base::Utf8ToAnsi(text.toStdString()); }

namespace {

QString IdName(int id) { return QString::number(id); }

// Only the first tab splits; an item without one fills the first column and leaves the second
// empty.
std::pair<std::string, std::string> SplitTab(const std::string& item) {
  size_t tab = item.find('\t');
  if (tab == std::string::npos) return {item, ""};
  return {item.substr(0, tab), item.substr(tab + 1)};
}

// Whether a list already shows `items` (a two-column list as "first\tsecond").
bool Shows(QListWidget* list, const std::vector<std::string>& items) {
  if (list->count() != static_cast<int>(items.size())) return false;
  for (int i = 0; i < list->count(); ++i) {
    // The comparison is made on converted text, the same form in which Load adds the items.
    if (list->item(i)->text() != ToQ(items[static_cast<size_t>(i)])) return false;
  }
  return true;
}

bool Shows(QTreeWidget* tree, const std::vector<std::string>& items) {
  if (tree->topLevelItemCount() != static_cast<int>(items.size())) return false;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    auto [first, second] = SplitTab(items[static_cast<size_t>(i)]);
    const QTreeWidgetItem* row = tree->topLevelItem(i);
    if (row->text(0) != ToQ(first) || row->text(1) != ToQ(second)) return false;
  }
  return true;
}

}  // namespace

PageBinder::PageBinder(qvnx::console::ControlSet& controls, EventSink sink, BinderOptions options, QWidget* parent)
    : QWidget(parent), controls_(controls), sink_(std::move(sink)), options_(std::move(options)) {
  auto* form = new QFormLayout(this);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  for (int id : controls_.Order()) {
    const Control& c = controls_.Get(id);
    QWidget* w = MakeWidget(c);
    w->setObjectName(IdName(id));
    AddToForm(form, c, w);
  }
  // MakeWidget leaves texts, items, check marks and selections unset; this first Load fills them
  // in.
  Load();
}

// A control starts a line of the form (its caption as the line's label for the kinds whose caption is
// not drawn on them) or joins the line before it; a trailing text follows it.
void PageBinder::AddToForm(QFormLayout* form, const Control& c, QWidget* w) {
  const int id = c.id;
  // A wrapped label is left out because Load draws its caption in the widget itself.
  const bool labelled = c.kind == ControlKind::kEdit || c.kind == ControlKind::kComboBox ||
                        c.kind == ControlKind::kListBox ||
                        (c.kind == ControlKind::kLabel && Style(id) != FieldStyle::kWrapped);
  const bool caption_as_label = labelled && !c.caption.empty() && Style(id) != FieldStyle::kTwoColumns;
  auto trailing = options_.trailing.find(id);
  // A control marked to join starts its own row when no line is open.
  if (options_.same_line.count(id) != 0 && line_ != nullptr) {
    // The last entry of a line is its stretch, so inserting at count - 1 keeps that at the end.
    // For a line of one widget and the stretch, the new widget goes in at 1 and its caption then
    // at 2, to the right of the widget.
    line_->insertWidget(line_->count() - 1, w);
    if (caption_as_label) line_->insertWidget(line_->count() - 1, new QLabel(ToQ(c.caption), this));
  } else if (trailing != options_.trailing.end() || NextJoins(id)) {
    auto* holder = new QWidget(this);
    line_ = new QHBoxLayout(holder);
    line_->setContentsMargins(0, 0, 0, 0);
    // A text field that starts a line takes its width ("Log file directory: [.......] [Browse...]").
    const bool wide = c.kind == ControlKind::kEdit && Style(id) != FieldStyle::kDigits;
    line_->addWidget(w, wide ? 1 : 0);
    line_->addStretch(wide ? 0 : 1);
    if (caption_as_label) {
      form->addRow(ToQ(c.caption), holder);
    } else {
      form->addRow(holder);
    }
  } else {
    // Closing the line keeps a later control from being added to a row further up.
    line_ = nullptr;
    if (caption_as_label) {
      form->addRow(ToQ(c.caption), w);
    } else {
      form->addRow(w);
    }
  }
  if (trailing != options_.trailing.end() && line_ != nullptr) {
    line_->insertWidget(line_->count() - 1, new QLabel(ToQ(trailing->second), this));
  }
}

bool PageBinder::NextJoins(int id) const {
  const std::vector<int>& order = controls_.Order();
  // Stopping one short of the end means the last control has no successor to join it, and an empty
  // order is handled too.
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    if (order[i] == id) return options_.same_line.count(order[i + 1]) != 0;
  }
  return false;
}

FieldStyle PageBinder::Style(int id) const {
  auto it = options_.styles.find(id);
  return it == options_.styles.end() ? FieldStyle::kPlain : it->second;
}

QWidget* PageBinder::MakeWidget(const Control& c) {
  const int id = c.id;
  switch (c.kind) {
    case ControlKind::kLabel: {
      auto* l = new QLabel(this);
      l->setWordWrap(Style(id) == FieldStyle::kWrapped);
      return l;
    }
    case ControlKind::kEdit: {
      if (Style(id) == FieldStyle::kMultiLine) {
        auto* e = new QPlainTextEdit(this);
        e->setFixedHeight(60);
        // Unlike textEdited of QLineEdit, this signal also fires when the program sets the text,
        // so it needs the loading_ test.
        connect(e, &QPlainTextEdit::textChanged, this, [this, id, e] {
          if (!loading_) EditTyped(id, FromQ(e->toPlainText()), e);
        });
        return e;
      }
      auto* e = new QLineEdit(this);
      if (Style(id) == FieldStyle::kPassword) e->setEchoMode(QLineEdit::Password);
      if (Style(id) == FieldStyle::kDigits)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
      connect(e, &QLineEdit::textEdited, this, [this, id, e](const QString& t) { EditTyped(id, FromQ(t), e); });
      return e;
    }
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton: {
      QAbstractButton* b = c.kind == ControlKind::kCheckBox ? static_cast<QAbstractButton*>(new QCheckBox(this))
                                                            : new QRadioButton(this);
      b->setText(ToQ(c.caption));
      connect(b, &QAbstractButton::clicked, this, [this, id] {
        // The check states are stored before the event goes out, so the sink already sees the new
        // ones.
        StoreChecks();
        Forward(id, ControlEvent::kClicked);
      });
      return b;
    }
    case ControlKind::kComboBox: {
      auto* b = new QComboBox(this);
      // The activated signal comes only from the user, so Load can rebuild the combo box without
      // raising an event.
      connect(b, QOverload<int>::of(&QComboBox::activated), this, [this, id](int index) {
        controls_.Select(id, index);
        Forward(id, ControlEvent::kSelChanged);
      });
      return b;
    }
    case ControlKind::kListBox: {
      if (Style(id) == FieldStyle::kTwoColumns) {
        auto* t = new QTreeWidget(this);
        t->setRootIsDecorated(false);
        auto [first, second] = SplitTab(options_.headers[id]);
        t->setHeaderLabels({ToQ(first), ToQ(second)});
        t->setColumnWidth(0, 200);
        // A click into the other column of the selected row moves only the current column.
        connect(t, &QTreeWidget::currentItemChanged, this, [this, id, t] {
          // The row is -1 when there is no current item, the same value the control set uses for
          // no selection.
          const int row = t->indexOfTopLevelItem(t->currentItem());
          if (loading_ || row == controls_.Get(id).selection) return;
          controls_.Select(id, row);
          Forward(id, ControlEvent::kSelChanged);
        });
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this, id] { Forward(id, ControlEvent::kDoubleClicked); });
        return t;
      }
      auto* l = new QListWidget(this);
      connect(l, &QListWidget::currentRowChanged, this, [this, id](int row) {
        // Ignoring a row that is already the stored selection avoids sending an event for no
        // change.
        if (loading_ || row == controls_.Get(id).selection) return;
        controls_.Select(id, row);
        Forward(id, ControlEvent::kSelChanged);
      });
      connect(l, &QListWidget::itemDoubleClicked, this, [this, id] { Forward(id, ControlEvent::kDoubleClicked); });
      return l;
    }
    case ControlKind::kButton: {
      auto* b = new QPushButton(ToQ(c.caption), this);
      connect(b, &QPushButton::clicked, this, [this, id] { Forward(id, ControlEvent::kClicked); });
      return b;
    }
  }
  // A kind not handled above gets an empty widget, so the caller always has something to name and
  // lay out.
  return new QWidget(this);
}

void PageBinder::EditTyped(int id, const std::string& typed, QWidget* field) {
  std::string kept = typed;
  auto filter = options_.filters.find(id);
  // The filter gets the control's text as the old value, so it must run before SetText overwrites
  // it.
  if (filter != options_.filters.end()) kept = filter->second(controls_.Text(id), typed);
  controls_.SetText(id, kept);
  if (kept != typed) {  // show what the field keeps
    // Setting a QPlainTextEdit raises textChanged, which would call this method again without the
    // flag.
    loading_ = true;
    if (auto* e = qobject_cast<QLineEdit*>(field)) {
      int pos = e->cursorPosition();
      e->setText(ToQ(kept));
      // Setting the text moves the cursor to the end, so its position is put back, limited to the
      // length of the kept text.
      e->setCursorPosition(std::min(pos, static_cast<int>(kept.size())));
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(field)) {
      p->setPlainText(ToQ(kept));
      p->moveCursor(QTextCursor::End);
    }
    // The flag must be cleared before Forward, which returns without calling the sink while it is
    // set.
    loading_ = false;
  }
  Forward(id, ControlEvent::kTextChanged);
}

// A click on a radio button unchecks the others of its group: every check state goes back to the set.
void PageBinder::StoreChecks() {
  for (int id : controls_.Order()) {
    // Push buttons are found here as well, but they are not checkable and hold no state to store.
    if (auto* b = findChild<QAbstractButton*>(IdName(id)); b != nullptr && b->isCheckable()) {
      controls_.SetChecked(id, b->isChecked());
    }
  }
}

void PageBinder::Forward(int id, ControlEvent event) {
  if (loading_) return;
  if (sink_) sink_(id, event);
  // The sink may have changed controls other than `id`, such as a list's rows or whether a button
  // is enabled, so the whole set is loaded again.
  Load();
}

void PageBinder::showEvent(QShowEvent* event) {
  // The set can change without an event passing through Forward, for example when a page's Init
  // fills its controls, so it is loaded again on each show.
  Load();
  QWidget::showEvent(event);
}

void PageBinder::Load() {
  loading_ = true;
  for (int id : controls_.Order()) {
    const Control& c = controls_.Get(id);
    QWidget* w = findChild<QWidget*>(IdName(id));
    if (w == nullptr) continue;
    w->setEnabled(c.enabled);
    const QString text = ToQ(c.text);
    // The text is set only when it differs, because setting it would move the cursor to the end
    // after each typed character.
    if (auto* e = qobject_cast<QLineEdit*>(w); e && e->text() != text) e->setText(text);
    if (auto* p = qobject_cast<QPlainTextEdit*>(w); p && p->toPlainText() != text) p->setPlainText(text);
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(Style(id) == FieldStyle::kWrapped ? ToQ(c.caption) : text);
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) b->setChecked(c.checked);
    if (auto* b = qobject_cast<QComboBox*>(w)) {
      // A combo box is always rebuilt; a selection of -1 then leaves it with no current item.
      b->clear();
      for (const std::string& item : c.items) b->addItem(ToQ(item));
      b->setCurrentIndex(c.selection);
    }
    // A list keeps its items while they show the same rows: the first click of a double click
    // selects a row, and the second must meet the item the first one pressed.
    if (auto* b = qobject_cast<QListWidget*>(w)) {
      if (!Shows(b, c.items)) {
        b->clear();
        for (const std::string& item : c.items) b->addItem(ToQ(item));
      }
      if (b->currentRow() != c.selection) b->setCurrentRow(c.selection);
    }
    if (auto* t = qobject_cast<QTreeWidget*>(w)) {
      if (!Shows(t, c.items)) {
        t->clear();
        for (const std::string& item : c.items) {
          auto [first, second] = SplitTab(item);
          t->addTopLevelItem(new QTreeWidgetItem(QStringList{ToQ(first), ToQ(second)}));
        }
      }
      if (t->indexOfTopLevelItem(t->currentItem()) != c.selection) {
        // A null current item clears the selection, which is how -1 is shown in a tree.
        t->setCurrentItem(c.selection >= 0 ? t->topLevelItem(c.selection) : nullptr);
      }
    }
  }
  loading_ = false;
}

}  // namespace qvnxadmin
