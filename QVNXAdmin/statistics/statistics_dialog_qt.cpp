/*
 * Puts the statistics logic into a Qt window: a table of servers and a column of buttons. The rows
 * and the state of Reset live in `logic_`; a click calls the logic first and then copies its
 * result into the widgets. ShowRows is the one place that fills the table, so it has to follow
 * whatever may have changed the rows.
 */
#include "QVNXAdmin/statistics/statistics_dialog_qt.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "QVNXAdmin/devices/device_command_windows.h"
#include "platform/base/cp1252.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace qvnxadmin::statistics {

namespace {

// The logic's texts are in the ANSI code page, while fromStdString expects UTF-8; a letter such as
// é would come out wrong without the conversion.
QString Q(const std::string& ansi) { return QString::fromStdString(qvnx::base::AnsiToUtf8(ansi)); }

QPushButton* Button(QWidget* parent, const char* label, int id) {
  auto* button = new QPushButton(label, parent);
  // The control id becomes the object name, by which a widget can be looked up.
  button->setObjectName(QString::number(id));
  // Buttons in a QDialog are automatic defaults otherwise, and Enter would press one of them.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

QtStatisticsDialog::QtStatisticsDialog(QWidget* parent, qvnx::console::Prompter& prompter, std::string serverName,
                                       ServiceStateQuery query)
    : QDialog(parent), logic_(std::move(serverName), std::move(query)), prompter_(prompter) {
  setWindowTitle("Statistics");
  const std::vector<StatisticsColumn>& columns = StatisticsColumns();
  list_ = new QTableWidget(0, static_cast<int>(columns.size()), this);
  list_->setObjectName(QString::number(kServerList));
  // Whole rows are selected because Reset works on servers, and several can be chosen at once.
  // Sorting stays off, so a table row has the same index as in rows().
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->setShowGrid(false);
  int table_width = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    auto* heading = new QTableWidgetItem(columns[i].Heading);
    heading->setTextAlignment(columns[i].RightAligned ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    list_->setHorizontalHeaderItem(static_cast<int>(i), heading);
    // The dialog units of the widths are narrower than this font's headings: a heading is never cut.
    const int heading_width = list_->horizontalHeader()->fontMetrics().horizontalAdvance(heading->text()) + 20;
    list_->setColumnWidth(static_cast<int>(i), std::max(columns[i].Width, heading_width));
    // Read back from the table, as the header may settle on another width than the one asked for.
    table_width += list_->columnWidth(static_cast<int>(i));
  }
  auto* ok = Button(this, "OK", 1);
  auto* update = Button(this, "&Update", kUpdateButton);
  reset_ = Button(this, "&Reset", kResetButton);
  auto* help = Button(this, "&Help", kHelpButton);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {ok, update, reset_, help}) buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  // With no column widened the table takes 80 + 5 × 70 = 430 pixels, which makes the window 570
  // wide; 560 is the lower limit.
  resize(std::max(560, table_width + 140), 200);

  // OK merely closes the window; Update and Reset do their work at once.
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(update, &QPushButton::clicked, this, [this] {
    logic_.Refresh();
    ShowRows();
  });
  connect(reset_, &QPushButton::clicked, this, [this] { Reset(); });
  connect(help, &QPushButton::clicked, this, [] {
    const std::u16string topic = qvnx::console::AnsiToWide(kStatisticsHelpTopic);
    // Help that cannot open leaves the page as it was.
    (void)MMCPropertyHelp(topic.c_str());
  });
  // The signal comes from cells alone, so a click on the empty part of the list does not enable
  // Reset.
  connect(list_, &QTableWidget::cellClicked, this, [this](int, int) {
    logic_.OnListClick();
    reset_->setEnabled(logic_.reset_enabled());
  });

  // Comes last, because ShowRows needs the table and the Reset button to exist.
  logic_.OnInitDialog();
  ShowRows();
}

void QtStatisticsDialog::ShowRows() {
  list_->clearContents();
  const std::vector<StatisticsRow>& rows = logic_.rows();
  // The rows must exist before setItem can place anything in them.
  list_->setRowCount(static_cast<int>(rows.size()));
  const std::vector<StatisticsColumn>& columns = StatisticsColumns();
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string> texts = rows[r].Texts();
    for (size_t c = 0; c < texts.size(); ++c) {
      auto* item = new QTableWidgetItem(Q(texts[c]));
      item->setTextAlignment(columns[c].RightAligned ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
      // The table takes ownership of the item and deletes it when the contents are next cleared.
      list_->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  // Refresh turns Reset off, so after an update the user has to click a row again before
  // resetting.
  reset_->setEnabled(logic_.reset_enabled());
}

void QtStatisticsDialog::Reset() {
  std::vector<int> selected;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) selected.push_back(index.row());
  // selectedRows promises no order; sorting makes the files be reset from the top of the list
  // down.
  std::sort(selected.begin(), selected.end());
  if (selected.empty()) return;
  logic_.OnReset(selected, prompter_);
  // Runs after a No as well, and then shows the same rows again.
  ShowRows();
}

void ShowStatisticsDialog(QWidget* parent, qvnx::console::Prompter* prompter, const std::string& serverName) {
  // The dialog keeps a reference to the prompter, which must outlive it. A null pointer selects
  // the console's own prompter, and the state query is left to its default.
  QtStatisticsDialog dialog(parent, prompter != nullptr ? *prompter : devices::ConsolePrompter(), serverName);
  // Blocks until the dialog is closed, which is why it can live on the stack.
  dialog.exec();
}

}  // namespace qvnxadmin::statistics
