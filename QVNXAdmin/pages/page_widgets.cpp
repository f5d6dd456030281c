// The widgets of the Modems, Logging, Notification, Reminders and Address Space pages: each binds the
// page logic's controls (page_binder.h) with the field styles of the dialog template.

#include <QPointer>

#include "QVNXAdmin/pages/page_address_space.h"
#include "QVNXAdmin/pages/page_binder.h"
#include "QVNXAdmin/pages/page_logging.h"
#include "QVNXAdmin/pages/page_modems.h"
#include "QVNXAdmin/pages/page_notification.h"
#include "QVNXAdmin/pages/page_reminders.h"

namespace qvnxadmin {

namespace {

// The page's widget, which the page reloads after it showed the stored values again.
template <class Logic>
QWidget* Bind(ConnectorPage& page, Logic& logic, BinderOptions options, QWidget* parent) {
  auto* binder = new PageBinder(
      logic.controls(), [&logic](int id, ControlEvent event) { logic.OnControlEvent(id, event); }, std::move(options),
      parent);
  page.SetWidgetReload([alive = QPointer<PageBinder>(binder)] {
    if (alive) alive->Load();
  });
  return binder;
}

}  // namespace

QWidget* CPropPageLogging::CreateWidget(QWidget* parent) {
  BinderOptions o;
  o.styles[IDC_LOG_MAXNUMBER] = FieldStyle::kDigits;
  o.styles[IDC_LOG_MAXSIZE] = FieldStyle::kDigits;
  // "[x] Enable logging using [Normal] format", "[x] Open a new log file [Daily]", ...
  o.same_line = {IDC_LOG_FORMAT, IDC_LOG_INTERVAL,      IDC_LOG_MAXNUMBER,    IDC_LOG_MAXSIZE,
                 IDC_LOG_BROWSE, IDC_LOG_PROGRESSBROWSE, IDC_LOG_SMTPBROWSE};
  return Bind(*this, logic_, std::move(o), parent);
}

QWidget* CPropPageModems::CreateWidget(QWidget* parent) {
  BinderOptions o;
  o.styles[IDC_MODEMS_AREACODE] = FieldStyle::kDigits;
  return Bind(*this, logic_, std::move(o), parent);
}

QWidget* CPropPageNotification::CreateWidget(QWidget* parent) {
  BinderOptions o;
  for (int id : {IDC_NDR_TEXT, IDC_NDR_INVALID}) {
    o.styles[id] = FieldStyle::kMultiLine;
    o.filters[id] = [](const std::string& before, const std::string& typed) {
      return LimitTypedText(before, typed, kNdrTypedLimit);
    };
  }
  return Bind(*this, logic_, std::move(o), parent);
}

QWidget* CPropPageReminders::CreateWidget(QWidget* parent) {
  BinderOptions o;
  o.styles[IDC_REM_PASSWORD] = FieldStyle::kPassword;
  o.styles[IDC_REM_INTERVAL] = FieldStyle::kDigits;
  o.trailing[IDC_REM_INTERVAL] = "Minute(s)";
  o.styles[IDC_REM_RIGHTS_TEXT] = FieldStyle::kWrapped;
  o.styles[IDC_REM_TEMPLATE_TEXT] = FieldStyle::kWrapped;
  return Bind(*this, logic_, std::move(o), parent);
}

QWidget* CPropPageAddressSpace::CreateWidget(QWidget* parent) {
  BinderOptions o;
  o.styles[IDC_AS_LIST] = FieldStyle::kTwoColumns;
  o.headers[IDC_AS_LIST] = "Address\tCost";
  o.filters[IDC_AS_TYPE] = [](const std::string&, const std::string& typed) { return FilterAddressType(typed); };
  return Bind(*this, logic_, std::move(o), parent);
}

}  // namespace qvnxadmin
