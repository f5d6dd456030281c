#pragma once
// The Qt dialog of "View Statistics..." (template 141, caption "Statistics"): the server list (a
// table whose object name is "1020", sorted by server), OK (1), "&Update" (4), "&Reset" (2) and
// "&Help" (3). It shows CDlgStatistics's rows and forwards its buttons there; Escape and the close box
// run the reset, as the dialog's cancel command, and do not close the dialog.

#include <string>

#include <QDialog>

#include "QVNXAdmin/statistics/statistics_dialog.h"

class QPushButton;
class QTableWidget;

namespace qvnxadmin::statistics {

class QtStatisticsDialog : public QDialog {
 public:
  QtStatisticsDialog(QWidget* parent, qvnx::console::Prompter& prompter, std::string serverName,
                     ServiceStateQuery query = qvnx::service::GetServiceState);

  CDlgStatistics& logic() { return logic_; }
  QTableWidget* list() const { return list_; }
  QPushButton* reset_button() const { return reset_; }

  // Rebuilds the list from the logic's rows.
  void ShowRows();
  // The reset of the selected rows.
  void Reset();

 protected:
  void reject() override { Reset(); }

 private:
  CDlgStatistics logic_;
  qvnx::console::Prompter& prompter_;
  QTableWidget* list_ = nullptr;
  QPushButton* reset_ = nullptr;
};

// "View Statistics..." of a connector node: the modal dialog for the node's ServerName. `prompter`
// null: the console's.
void ShowStatisticsDialog(QWidget* parent, qvnx::console::Prompter* prompter, const std::string& serverName);

}  // namespace qvnxadmin::statistics
