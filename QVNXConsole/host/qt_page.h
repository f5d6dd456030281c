#pragma once
// The widget of a property page: built from the page's control set (one widget per control, its
// object name the control's id, in declaration order), or the page's own (PropertyPageBase::
// CreateWidget), the first time Load runs: after the sheet initialised the page. Load copies the control set into the widgets, Store the widgets into the control set;
// a user's edit marks the page modified.

#include <QWidget>

#include "platform/console/property_page.h"

namespace qvnx::console {

class QtPageWidget : public QWidget {
  Q_OBJECT
 public:
  QtPageWidget(PropertyPageBase* page, QWidget* parent);
  void Load();
  void Store();

 private:
  void Build();

  PropertyPageBase* page_;
  QWidget* custom_ = nullptr;
  bool built_ = false;
  bool loading_ = false;
};

}  // namespace qvnx::console
