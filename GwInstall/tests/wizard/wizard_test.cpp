// The installer's wizard pages: the page logic headless, then the Qt wizard walked offscreen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>

#include "GwInstall/installer/install_options.h"
#include "GwInstall/installer/wizard.h"
#include "platform/console/tests/qt_test_env.h"

namespace gwinstall {
namespace {

// Lists that say what they were asked for, and a record of the calls in order.
struct FakeDirectory {
  std::vector<std::string> calls;
  // The functions returned here keep a pointer to this object, so it must outlive the model that
  // calls them.
  WizardSources Sources() {
    return {[this] {
              calls.push_back("orgs");
              return std::vector<std::string>{"Org A", "Org B"};
            },
            [this](const std::string& org) {
              calls.push_back("groups of " + org);
              // Each name carries the names it was asked for, so a list loaded for the wrong
              // parent shows in the text: \"Org B AG2 RG\" can come only from Org B and its second
              // group.
              return std::vector<std::string>{org + " AG1", org + " AG2"};
            },
            [this](const std::string& org, const std::string& group) {
              calls.push_back("routing of " + org + "/" + group);
              return std::vector<std::string>{group + " RG"};
            }};
  }
};

TEST(WizardModel, PagesLoadTheirListsFromTheChoicesBefore) {
  FakeDirectory fake;
  InstallChoices defaults;
  defaults.server = "SRV1";
  WizardModel model(fake.Sources(), defaults);
  model.Enter(kOrganizationPage);
  // Entering a page loads its list but chooses nothing in the model, so the page is not complete
  // yet. The first row that the Qt page picks is a matter of the wizard.
  EXPECT_FALSE(model.Complete(kOrganizationPage));
  // Only a name from the loaded list is accepted; a refused one does not stand in the way of the
  // next choice.
  EXPECT_FALSE(model.Select(kOrganizationPage, "Org C"));
  ASSERT_TRUE(model.Select(kOrganizationPage, "Org B"));
  model.Enter(kAdminGroupPage);
  ASSERT_TRUE(model.Select(kAdminGroupPage, "Org B AG2"));
  model.Enter(kRoutingGroupPage);
  EXPECT_EQ(model.Names(kRoutingGroupPage), std::vector<std::string>{"Org B AG2 RG"});
  ASSERT_TRUE(model.Select(kRoutingGroupPage, "Org B AG2 RG"));
  EXPECT_TRUE(model.Complete(kParametersPage)) << "the address name defaults to PAGE";
  // A server name alone is not enough, the address name may not be empty.
  model.SetParameters("", "SRV1");
  EXPECT_FALSE(model.Complete(kParametersPage));
  // One call per page entered, each with the choices made before it.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"orgs", "groups of Org B", "routing of Org B/Org B AG2"}));

  // Going back to another organisation drops the administrative group chosen for the first one.
  ASSERT_TRUE(model.Select(kOrganizationPage, "Org A"));
  model.Enter(kAdminGroupPage);
  EXPECT_FALSE(model.Complete(kAdminGroupPage));
}

TEST(WizardModel, CaptionsOfThePages) {
  // The ids do not follow the order of the pages: 13030 is shown last. A new page therefore needs
  // its place set explicitly, since QWizard by default goes on to the next higher id.
  const std::pair<int, std::string> pages[] = {{13029, "Select Organization"},
                                               {13031, "Select Administrative Group"},
                                               {13032, "Select Routing Group"},
                                               {13030, "Enter Service Parameters"}};
  for (const auto& [id, caption] : pages) EXPECT_EQ(WizardCaption(id), caption);
}

TEST(InstallWizard, WalksTheFourPagesOffscreen) {
  // Qt needs an application object before the first widget is created.
  qvnx::console::testing::App();
  FakeDirectory fake;
  InstallChoices defaults;
  defaults.server = "SRV1";
  // Declared before the wizard, which works on it, and so destroyed after it. The results are read
  // from here further down.
  WizardModel model(fake.Sources(), defaults);
  InstallWizard wizard(model);
  wizard.show();
  EXPECT_EQ(wizard.button(QWizard::NextButton)->text(), "&Next >");
  EXPECT_EQ(wizard.button(QWizard::BackButton)->text(), "< &Back");

  const std::pair<int, std::string> walk[] = {{13029, "Org B"}, {13031, "Org B AG1"}, {13032, "Org B AG1 RG"}};
  for (const auto& [id, pick] : walk) {
    ASSERT_EQ(wizard.currentId(), id);
    EXPECT_EQ(wizard.currentPage()->title().toStdString(), WizardCaption(id));
    // Controls are found by object name, a number in text form; findChild gives null for an
    // unknown name, hence the assertion before use.
    auto* list = wizard.currentPage()->findChild<QListWidget*>("1000");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentRow(), 0) << "the first name is chosen on entering " << id;
    EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
    auto found = list->findItems(QString::fromStdString(pick), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << pick;
    // Changing the current item has to pass the choice on to the model before next(), because the
    // following page loads its list from it.
    list->setCurrentItem(found.front());
    wizard.next();
  }
  ASSERT_EQ(wizard.currentId(), 13030);
  auto* address = wizard.currentPage()->findChild<QLineEdit*>("1007");
  auto* server = wizard.currentPage()->findChild<QLineEdit*>("1008");
  ASSERT_NE(address, nullptr);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(address->text(), "PAGE");
  EXPECT_EQ(server->text(), "SRV1");
  address->setText("SMS");
  server->setText("VIRTUAL1");
  EXPECT_NE(wizard.currentPage()->findChild<QWidget*>("1200"), nullptr);
  EXPECT_NE(wizard.currentPage()->findChild<QWidget*>("1300"), nullptr);

  // Read while the last page is still open: the texts set above have reached the model without the
  // wizard being finished.
  const InstallChoices& c = model.choices();
  EXPECT_EQ(c.organization, "Org B");
  EXPECT_EQ(c.admin_group, "Org B AG1");
  EXPECT_EQ(c.routing_group, "Org B AG1 RG");
  EXPECT_EQ(c.address_type, "SMS");
  EXPECT_EQ(c.server, "VIRTUAL1");
  // Org A was chosen automatically on the first page, yet only the groups of Org B were fetched. A
  // list is loaded when its page is entered, not whenever an earlier choice changes.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"orgs", "groups of Org B", "routing of Org B/Org B AG1"}));

  // Two steps, from 13030 over 13032 to 13031.
  wizard.back();
  wizard.back();
  ASSERT_EQ(wizard.currentId(), 13031);
  EXPECT_EQ(wizard.currentPage()->findChild<QListWidget*>("1000")->currentItem()->text(), "Org B AG1")
      << "the administrative group chosen stays chosen";
}

TEST(InstallOptions, ParseTheNamesAndRefuseWhatTheyDoNotKnow) {
  InstallOptions o;
  std::string error;
  ASSERT_TRUE(ParseInstallOptions({"--headless", "--organization", "First Organization", "--address-type", "SMS",
                                   "--answers", "yes,no,,ignore", "--server", "SRV1"},
                                  o, error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.uninstall);
  EXPECT_EQ(o.choices.organization, "First Organization");
  EXPECT_EQ(o.choices.address_type, "SMS");
  EXPECT_EQ(o.choices.server, "SRV1");
  // No account was given on the command line, so this is the default.
  EXPECT_EQ(o.choices.account, "LocalSystem");
  // The empty item between the two commas is dropped, leaving three answers from
  // \"yes,no,,ignore\".
  EXPECT_EQ(o.answers, (std::vector<std::string>{"yes", "no", "ignore"}));
  // An option without its value, an unknown option and a password file that cannot be read: each
  // is refused with a text for the user.
  const std::vector<std::string> bad[] = {{"--organization"}, {"--bogus"}, {"--password-file", "/no/such/file"}};
  for (const auto& args : bad) {
    InstallOptions ignored;
    EXPECT_FALSE(ParseInstallOptions(args, ignored, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace gwinstall
