#pragma once
// The installer's wizard: the four pages of WizardModel as Qt widgets. Controls carry their ids as
// object names ("1000", "1007", "1008", "1200", "1300").

#include <QWizard>

#include "GwInstall/installer/wizard_model.h"

namespace gwinstall {

class InstallWizard : public QWizard {
  Q_OBJECT
 public:
  explicit InstallWizard(WizardModel& model, QWidget* parent = nullptr);
  WizardModel& model() { return model_; }

 private:
  WizardModel& model_;
};

}  // namespace gwinstall
