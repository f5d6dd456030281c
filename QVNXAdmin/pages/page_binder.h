#pragma once
// The Qt side of the connector pages of this folder and of their dialogs: a widget that mirrors a
// ControlSet (one widget per control, object name = control id, in declaration order) and forwards the
// user's actions to the page or dialog logic as ControlEvents. It does nothing else: after each event
// it shows the control set again, so enable rules, selections and texts are the logic's.
//
// The widget reloads the control set whenever it is shown (the sheet initialises a page when its tab is
// first made current).

#include <functional>
#include <map>
#include <set>
#include <string>

#include <QWidget>

#include "QVNXAdmin/pages/page_logic.h"

class QFormLayout;
class QHBoxLayout;

namespace qvnxadmin {

enum class FieldStyle {
  kPlain,
  kPassword,    // an edit field that masks what is typed
  kMultiLine,   // an edit field of several lines
  kDigits,      // an edit field that takes digits only
  kTwoColumns,  // a list whose items are "first\tsecond"
  kWrapped,     // a static text that wraps
};

struct BinderOptions {
  std::map<int, FieldStyle> styles;
  std::map<int, std::string> headers;  // kTwoColumns: "first\tsecond" column titles
  // What an edit field keeps of what the user typed (before, typed) -> kept; none keeps all.
  std::map<int, std::function<std::string(const std::string&, const std::string&)>> filters;
  // Controls shown on the line of the control declared before them, as the dialog places them
  // ("[x] Limit log file size to [4096] K bytes"); their caption then follows them.
  std::set<int> same_line;
  // A text shown after a control on its line ("Minute(s)").
  std::map<int, std::string> trailing;
};

class PageBinder : public QWidget {
 public:
  using EventSink = std::function<void(int id, ControlEvent event)>;
  PageBinder(qvnx::console::ControlSet& controls, EventSink sink, BinderOptions options, QWidget* parent);

  // Shows the control set in the widgets.
  void Load();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* MakeWidget(const qvnx::console::Control& c);
  void Forward(int id, ControlEvent event);
  void StoreChecks();
  void EditTyped(int id, const std::string& typed, QWidget* field);
  FieldStyle Style(int id) const;
  void AddToForm(QFormLayout* form, const qvnx::console::Control& c, QWidget* w);
  bool NextJoins(int id) const;

  qvnx::console::ControlSet& controls_;
  EventSink sink_;
  BinderOptions options_;
  bool loading_ = false;
  QHBoxLayout* line_ = nullptr;  // the line of the control added last
};

QString ToQ(const std::string& ansi);
std::string FromQ(const QString& text);

}  // namespace qvnxadmin
