/*
 * Edits the connector's log settings through a working copy, so that the configuration changes
 * only when the page is applied. The constructor fills values_ from config_, and Init shows them.
 * After that, each relevant control event goes through Refresh, which reads the controls into
 * values_, derives the enabled states and the sample name from them, and writes the result back.
 * Validate repeats the read and refuses bad numbers. Apply copies values_ to config_ without
 * reading the controls, so it depends on an earlier read having picked up the last edits.
 */
#include "QVNXAdmin/pages/logging_page_logic.h"

#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/share/local_server.h"

namespace qvnxadmin {

using qvnx::console::ControlKind;

namespace {

// Pairs each control with the one event that alters its value: clicks for boxes and radio buttons,
// selection for the drop-downs, text for the edits. The browse buttons and the sample label fall
// to the default and cause no refresh.
bool IsRefreshEvent(int id, ControlEvent event) {
  switch (id) {
    case IDC_LOG_ENABLE: case IDC_LOG_SEPARATE: case IDC_LOG_COMBINED: case IDC_LOG_NEWFILE:
    case IDC_LOG_LIMITNUMBER: case IDC_LOG_LIMITSIZE: case IDC_LOG_PROGRESS: case IDC_LOG_SMTP:
      return event == ControlEvent::kClicked;
    case IDC_LOG_FORMAT: case IDC_LOG_INTERVAL:
      return event == ControlEvent::kSelChanged;
    case IDC_LOG_DIRECTORY: case IDC_LOG_MAXNUMBER: case IDC_LOG_MAXSIZE: case IDC_LOG_PROGRESSDIR:
    case IDC_LOG_SMTPDIR:
      return event == ControlEvent::kTextChanged;
    default:
      return false;
  }
}

const char* BrowseTitle(int button) {
  switch (button) {
    case IDC_LOG_PROGRESSBROWSE: return "Select a folder where the progress log files will be saved:";
    case IDC_LOG_SMTPBROWSE: return "Select a folder where the SMTP log file will be saved:";
    default: return "Select a folder where the log files will be saved:";
  }
}

}  // namespace

// Style 0 wins over the other arguments. Any other style, including -1 for no choice, is named as
// a combined log. With style 1, new_file true and interval 1 the result is "QVNXWyyyyww.log"; with
// interval -1 the name passed in comes back unchanged.
std::string SampleLogFileName(int32_t style, bool new_file, int32_t interval, const std::string& current) {
  if (style == 0) return "QVNXRecipientDisplayName.log";
  if (!new_file) return "QVNX.log";
  switch (interval) {
    case 0: return "QVNXDyyyymmdd.log";
    case 1: return "QVNXWyyyyww.log";
    case 2: return "QVNXMyyyymm.log";
    default: return current;
  }
}

LoggingPageLogic::LoggingPageLogic(config::ConnectorConfig& config, std::string computer_name,
                                   FolderBrowser& browser, MarkChanged mark_changed)
    : ConnectorPageLogic(std::move(mark_changed)), config_(config), computer_name_(std::move(computer_name)),
      browser_(browser) {
  // The initialisers are matched by position, so their order must follow the fields of
  // LoggingValues. The last one is the starting sample name, which stays only while
  // SampleLogFileName has no name for the interval.
  values_ = {config.Enable,         config.Format,           config.Style,         config.NewFile,
             config.Interval,       config.LimitNumber,      config.MaximumNumber, config.LimitSize,
             config.MaximumSize,    config.Directory,        config.ProgressLogging,
             config.ProgressLoggingDirectory, config.SMTPLogging, config.SMTPLoggingDirectory,
             "QVNXyymmdd.log"};
  controls_.Add(IDC_LOG_ENABLE, ControlKind::kCheckBox, "&Enable logging using");
  // The item's position is the stored Format: 0 for "Normal", 1 for "Brief". Reordering the items
  // would change the meaning of saved settings.
  controls_.Add(IDC_LOG_FORMAT, ControlKind::kComboBox, "format").items = {"Normal", "Brief"};
  controls_.Add(IDC_LOG_SEPARATE, ControlKind::kRadioButton, "&Separate log file for each user");
  controls_.Add(IDC_LOG_COMBINED, ControlKind::kRadioButton, "Com&bined log file");
  controls_.Add(IDC_LOG_NEWFILE, ControlKind::kCheckBox, "O&pen a new log file");
  // Positions 0, 1 and 2 are the interval values that SampleLogFileName switches on, so the two
  // must stay in step.
  controls_.Add(IDC_LOG_INTERVAL, ControlKind::kComboBox).items = {"Daily", "Weekly", "Monthly"};
  controls_.Add(IDC_LOG_LIMITNUMBER, ControlKind::kCheckBox, "Limit &number of old log files to");
  controls_.Add(IDC_LOG_MAXNUMBER, ControlKind::kEdit);
  controls_.Add(IDC_LOG_LIMITSIZE, ControlKind::kCheckBox, "&Limit log file size to");
  controls_.Add(IDC_LOG_MAXSIZE, ControlKind::kEdit, "K bytes");
  controls_.Add(IDC_LOG_DIRECTORY, ControlKind::kEdit, "Log file directory:");
  controls_.Add(IDC_LOG_BROWSE, ControlKind::kButton, "Browse...");
  controls_.Add(IDC_LOG_SAMPLE, ControlKind::kLabel, "Log file name:");
  controls_.Add(IDC_LOG_PROGRESS, ControlKind::kCheckBox, "Message Progress Logging");
  controls_.Add(IDC_LOG_PROGRESSDIR, ControlKind::kEdit, "Log file directory:");
  controls_.Add(IDC_LOG_PROGRESSBROWSE, ControlKind::kButton, "Browse...");
  controls_.Add(IDC_LOG_SMTP, ControlKind::kCheckBox, "SMTP Logging");
  controls_.Add(IDC_LOG_SMTPDIR, ControlKind::kEdit, "Log file directory:");
  controls_.Add(IDC_LOG_SMTPBROWSE, ControlKind::kButton, "Browse...");
}

void LoggingPageLogic::Init() {
  // The controls must be filled, numbers included, before Refresh reads them back, or blank
  // controls would overwrite the values copied from the configuration. Passing false to Refresh
  // keeps merely opening the page from counting as a change.
  ExchangeToControls(true);
  Refresh(false);
}

void LoggingPageLogic::OnControlEvent(int id, ControlEvent event) {
  // Browse marks the page itself, and only once a folder has been chosen, so a cancelled browse
  // leaves the page unchanged.
  if (event == ControlEvent::kClicked &&
      (id == IDC_LOG_BROWSE || id == IDC_LOG_PROGRESSBROWSE || id == IDC_LOG_SMTPBROWSE)) {
    Browse(id);
    return;
  }
  if (IsRefreshEvent(id, event)) Refresh(true);
}

void LoggingPageLogic::Refresh(bool changed) {
  if (changed) MarkPageChanged();
  // A number field without a number keeps its last value here; leaving or applying the page reports it.
  ExchangeFromControls();
  // Works from values_, not from the controls, so it has to follow the exchange above.
  EnableControls();
  values_.sample = SampleLogFileName(values_.style, values_.new_file, values_.interval, values_.sample);
  ExchangeToControls(false);
}

bool LoggingPageLogic::ExchangeFromControls() {
  const auto& c = controls_;
  values_.enable = c.Checked(IDC_LOG_ENABLE);
  values_.format = c.Get(IDC_LOG_FORMAT).selection;
  // With neither button checked the style becomes -1, which ExchangeToControls again shows as
  // neither checked.
  values_.style = c.Checked(IDC_LOG_SEPARATE) ? 0 : c.Checked(IDC_LOG_COMBINED) ? 1 : -1;
  values_.new_file = c.Checked(IDC_LOG_NEWFILE);
  values_.interval = c.Get(IDC_LOG_INTERVAL).selection;
  values_.limit_number = c.Checked(IDC_LOG_LIMITNUMBER);
  values_.limit_size = c.Checked(IDC_LOG_LIMITSIZE);
  values_.directory = c.Text(IDC_LOG_DIRECTORY);
  values_.progress_logging = c.Checked(IDC_LOG_PROGRESS);
  values_.progress_directory = c.Text(IDC_LOG_PROGRESSDIR);
  values_.smtp_logging = c.Checked(IDC_LOG_SMTP);
  values_.smtp_directory = c.Text(IDC_LOG_SMTPDIR);
  // Both fields are read before the results are combined, so a bad first number does not stop the
  // second from being taken.
  bool number_ok = ExchangeSignedInt(c.Text(IDC_LOG_MAXNUMBER), values_.maximum_number);
  bool size_ok = ExchangeSignedInt(c.Text(IDC_LOG_MAXSIZE), values_.maximum_size);
  return number_ok && size_ok;
}

void LoggingPageLogic::ExchangeToControls(bool with_numbers) {
  auto& c = controls_;
  c.SetChecked(IDC_LOG_ENABLE, values_.enable);
  c.Select(IDC_LOG_FORMAT, values_.format);
  c.SetChecked(IDC_LOG_SEPARATE, values_.style == 0);
  c.SetChecked(IDC_LOG_COMBINED, values_.style == 1);
  c.SetChecked(IDC_LOG_NEWFILE, values_.new_file);
  c.Select(IDC_LOG_INTERVAL, values_.interval);
  c.SetChecked(IDC_LOG_LIMITNUMBER, values_.limit_number);
  c.SetChecked(IDC_LOG_LIMITSIZE, values_.limit_size);
  c.SetText(IDC_LOG_DIRECTORY, values_.directory);
  // The sample goes one way only: ExchangeFromControls never reads it back.
  c.SetText(IDC_LOG_SAMPLE, values_.sample);
  c.SetChecked(IDC_LOG_PROGRESS, values_.progress_logging);
  c.SetText(IDC_LOG_PROGRESSDIR, values_.progress_directory);
  c.SetChecked(IDC_LOG_SMTP, values_.smtp_logging);
  c.SetText(IDC_LOG_SMTPDIR, values_.smtp_directory);
  // The number fields are written only at initialisation: afterwards their text is what the user typed,
  // and the values follow it.
  if (with_numbers) {
    c.SetText(IDC_LOG_MAXNUMBER, std::to_string(values_.maximum_number));
    c.SetText(IDC_LOG_MAXSIZE, std::to_string(values_.maximum_size));
  }
}

void LoggingPageLogic::EnableControls() {
  auto& c = controls_;
  const bool on = values_.enable;
  // These depend on the enable box alone; the size field stays enabled even when its limit box is
  // unchecked. The progress and SMTP controls are not touched here, so they stay independent of
  // the main log.
  for (int id : {IDC_LOG_FORMAT, IDC_LOG_SEPARATE, IDC_LOG_COMBINED, IDC_LOG_LIMITSIZE, IDC_LOG_MAXSIZE,
                 IDC_LOG_DIRECTORY, IDC_LOG_BROWSE}) {
    c.Enable(id, on);
  }
  const bool new_file = on && values_.style != 0;
  c.Enable(IDC_LOG_NEWFILE, new_file);
  // The interval and the number limit need all three conditions: logging on, a style other than 0,
  // and new files being opened. With logging on, style 1 and new_file false, the new-file box is
  // enabled but these three are not.
  for (int id : {IDC_LOG_LIMITNUMBER, IDC_LOG_INTERVAL, IDC_LOG_MAXNUMBER}) c.Enable(id, new_file && values_.new_file);
}

// Refresh ignores a failed number exchange while the user is typing; here the same failure is
// reported and answered with false. The other fields have been taken into values_ even then.
bool LoggingPageLogic::Validate() {
  if (ExchangeFromControls()) return true;
  ShowIntegerExchangeError();
  return false;
}

void LoggingPageLogic::Browse(int button) {
  // On another computer the user gets the message and the method ends before the picker opens,
  // with the values and the changed mark untouched.
  if (!qvnx::share::IsLocalServer(computer_name_)) {
    const std::string& n = computer_name_;
    std::string text = "Unable to browse folders on " + n +
                       " when administering the connector from a remote location.  You may either manually "
                       "enter a valid directory on " +
                       n + ", or run administration directly on " + n + ".";
    QvnxMessageBox("Browse Error", text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  std::string path;
  if (!browser_.BrowseForFolder(BrowseTitle(button), path) || path.empty()) return;
  // Takes in what the controls hold first, since the write-back below would otherwise put older
  // values over them. It must also come before the assignment to target, because it would replace
  // the chosen path with the field's old text.
  ExchangeFromControls();
  std::string& target = button == IDC_LOG_PROGRESSBROWSE ? values_.progress_directory
                        : button == IDC_LOG_SMTPBROWSE   ? values_.smtp_directory
                                                         : values_.directory;
  target = path;
  ExchangeToControls(false);
  MarkPageChanged();
}

// Copies every page value except the sample, which is only for display.
void LoggingPageLogic::Apply() {
  config_.Enable = values_.enable;
  config_.ProgressLogging = values_.progress_logging;
  config_.SMTPLogging = values_.smtp_logging;
  config_.Format = values_.format;
  config_.Style = values_.style;
  config_.NewFile = values_.new_file;
  config_.Interval = values_.interval;
  config_.LimitNumber = values_.limit_number;
  config_.LimitSize = values_.limit_size;
  // Both maximums are stored as at least 1: a typed 0 or -5 is saved as 1, while 150 is saved as
  // it is. Only the configuration gets the raised number; values_ and the field keep what was
  // typed.
  config_.MaximumNumber = values_.maximum_number < 1 ? 1 : values_.maximum_number;
  config_.MaximumSize = values_.maximum_size < 1 ? 1 : values_.maximum_size;
  config_.Directory = values_.directory;
  config_.ProgressLoggingDirectory = values_.progress_directory;
  config_.SMTPLoggingDirectory = values_.smtp_directory;
}

}  // namespace qvnxadmin
