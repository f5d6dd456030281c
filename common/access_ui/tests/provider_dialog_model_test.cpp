/*
 * Drives ProviderDialogModel without widgets: a scripted host answers in place of the dialogs, and
 * the cases compare what the host was shown, what the model's own list holds and what ends up in
 * the caller's entry. The host's answers are read at the moment the model calls it, so a test sets
 * protocol, edit and yes before the step that needs them. The model works on its own list, and the
 * tests check that the entry changes on Accept() and not before.
 */
#include "common/access_ui/provider_dialog_model.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using access_ui::Protocol;
using access_ui::ProtocolForm;
using access_ui::ProviderDialogModel;

// Answers the dialogs from a script and records what they were shown.
class ScriptedHost : public access_ui::AccessDialogHost {
 public:
  // The kind is recorded before the answer is given, so a cancelled selection is logged too. An
  // empty protocol plays the part of Cancel.
  std::optional<Protocol> SelectProtocol(int kind) override {
    kinds.push_back(kind);
    return protocol;
  }
  // Copies the form before edit touches it, so `shown` holds what the model filled in and not the
  // scripted result. A null edit means Cancel and leaves the form alone.
  bool EditAccess(ProtocolForm& form) override {
    shown.push_back(form);
    if (!edit) return false;
    edit(form);
    return true;
  }
  bool Confirm(const std::string& caption, const std::string& text) override {
    questions.push_back(caption + "|" + text);
    return yes;
  }

  std::optional<Protocol> protocol;
  std::function<void(ProtocolForm&)> edit;
  bool yes = true;
  std::vector<int> kinds;
  std::vector<ProtocolForm> shown;
  std::vector<std::string> questions;
};

// Id 3 makes an entry that may be edited, and type "1" is alphanumeric. The length 120 is what a
// TAP entry without a length of its own receives when it is edited.
ServiceProviderEntry Provider(std::string list, std::string type = "1") {
  ServiceProviderEntry e;
  e.Id = 3;
  e.Name = "Acme";
  e.AccessList = std::move(list);
  e.ServiceType = std::move(type);
  e.DefaultMaxLength = 120;
  return e;
}

TEST(ProviderDialogModelTest, LoadsPlainAndProtocolLists) {
  // Text without a protocol prefix becomes one full entry chosen by the service type: "555" turns
  // into DTMF for type "0" and into TAP for type "1".
  EXPECT_EQ(access_ui::LoadProviderAccessList(Provider("555", "0")), std::vector<std::string>{"DTMF:555:8:2:*"});
  EXPECT_EQ(access_ui::LoadProviderAccessList(Provider("555", "1")), std::vector<std::string>{"TAP:555:300::0"});
  // The empty item between two semicolons is kept as an empty entry, so positions match the text
  // and the list can be written back unchanged.
  EXPECT_EQ(access_ui::LoadProviderAccessList(Provider("TAP:1;;SMTP:%p:230")),
            (std::vector<std::string>{"TAP:1", "", "SMTP:%p:230"}));
  EXPECT_TRUE(access_ui::LoadProviderAccessList(Provider("")).empty());
}

TEST(ProviderDialogModelTest, OkWritesNameTypeAndListBack) {
  ScriptedHost host;
  ServiceProviderEntry entry = Provider("TAP:1;;SMTP:%p:230");
  ProviderDialogModel model(entry, host);
  EXPECT_EQ(model.ServiceType(), ProviderDialogModel::kAlphanumericType);
  model.Edit(1);  // the empty item opens nothing
  EXPECT_TRUE(host.shown.empty());
  // The slash does not reach the stored name: a space takes its place.
  model.SetName("East/West");
  model.SetServiceType(ProviderDialogModel::kNumericType);
  ASSERT_TRUE(model.Accept());
  EXPECT_EQ(entry.Name, "East West");
  EXPECT_EQ(entry.ServiceType, "0");
  EXPECT_EQ(entry.AccessList, "TAP:1;;SMTP:%p:230");
  EXPECT_EQ(entry.DefaultMaxLength, 120);

  // A bare number is expanded when it is loaded, so OK without an edit still rewrites "555" in the
  // protocol form.
  ServiceProviderEntry numeric = Provider("555", "0");
  ProviderDialogModel plain(numeric, host);
  ASSERT_TRUE(plain.Accept());
  EXPECT_EQ(numeric.AccessList, "DTMF:555:8:2:*");
}

TEST(ProviderDialogModelTest, OkNeedsANameAndAnEditableEntry) {
  ScriptedHost host;
  ServiceProviderEntry entry = Provider("TAP:1");
  ProviderDialogModel model(entry, host);
  // Accept() refuses the empty name by itself and does not depend on the OK button being disabled.
  // The entry keeps its old name.
  model.SetName("");
  EXPECT_FALSE(model.OkEnabled());
  EXPECT_FALSE(model.Accept());
  EXPECT_EQ(entry.Name, "Acme");

  ServiceProviderEntry lookOnly = Provider("TAP:1");
  // A negative id blocks OK although the name is filled in.
  lookOnly.Id = -2;
  EXPECT_FALSE(ProviderDialogModel(lookOnly, host).OkEnabled());

  ServiceProviderEntry unsaved = Provider("TAP:1");
  // With id 0 the model shows neither the name "Acme" nor the type "1" that the entry carries, and
  // the controls for both are disabled.
  unsaved.Id = 0;
  ProviderDialogModel zero(unsaved, host);
  EXPECT_FALSE(zero.NameEnabled());
  EXPECT_FALSE(zero.AlphanumericEnabled());
  EXPECT_EQ(zero.ServiceType(), ProviderDialogModel::kNoType);
  EXPECT_EQ(zero.Name(), "");
}

TEST(ProviderDialogModelTest, AddAsksTheProtocolOfTheProviderKind) {
  ScriptedHost host;
  ServiceProviderEntry entry = Provider("");
  ProviderDialogModel model(entry, host);
  host.protocol = Protocol::kSnpp;
  host.edit = [](ProtocolForm& f) { f.Set(1152, "srv1"); };
  model.Add();
  model.SetServiceType(ProviderDialogModel::kNumericType);
  host.protocol = Protocol::kDtmf;
  host.edit = [](ProtocolForm& f) { f.Set(1098, "556"); };
  model.Add();
  host.protocol.reset();  // Cancel in the selection adds nothing
  model.Add();
  // The kind follows the type at the time of each Add: 1 while alphanumeric, 0 after the switch to
  // numeric. The third value comes from the cancelled selection.
  EXPECT_EQ(host.kinds, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(host.shown[0], access_ui::DefaultForm(Protocol::kSnpp));
  EXPECT_EQ(model.Entries(), (std::vector<std::string>{"SNPP:srv1:444:0:0:::230", "DTMF:556:8:2:*"}));
  // The second new entry is the selected one, and the cancelled third Add did not disturb that.
  EXPECT_EQ(model.Selection(), 1);
}

TEST(ProviderDialogModelTest, EditFillsTheDialogFromTheEntry) {
  ScriptedHost host;
  ServiceProviderEntry entry = Provider("TAP:555:300:pw:0;SNPP:h:444:0:0:u:p:230");
  ProviderDialogModel model(entry, host);
  host.edit = [](ProtocolForm& f) { f.Set(1098, "556"); };
  model.Edit(0);
  ASSERT_EQ(host.shown.size(), 1u);
  // "TAP:555:300:pw:0" ends before the length field, so the form takes 120 from the provider, and
  // OK then writes it out as the last field.
  EXPECT_EQ(host.shown[0].Value(1022), "120");  // the provider's default maximum length
  EXPECT_EQ(host.shown[0].Value(1074), "pw");
  EXPECT_EQ(model.Entries()[0], "TAP:556:300:pw:0:120");
  host.edit = nullptr;  // Cancel leaves the text
  model.Edit(1);
  EXPECT_EQ(model.Entries()[1], "SNPP:h:444:0:0:u:p:230");
  // The display text blanks the secrets, "pw" in the TAP entry and "p" in the SNPP entry, while
  // Entries() still holds the SNPP one in full.
  EXPECT_EQ(model.DisplayItems(), (std::vector<std::string>{"TAP:556:300::0:120", "SNPP:h:444:0:0:u::230"}));
}

TEST(ProviderDialogModelTest, MovesAndDeletesTheSelectedEntry) {
  ScriptedHost host;
  ServiceProviderEntry entry = Provider("TAP:a;TAP:b;TAP:c");
  ProviderDialogModel model(entry, host);
  EXPECT_FALSE(model.ItemButtonsEnabled());
  model.Select(0);
  model.MoveUp();  // the first stays first
  EXPECT_EQ(model.Entries(), (std::vector<std::string>{"TAP:a", "TAP:b", "TAP:c"}));
  // The selection travels with the moved entry: "TAP:a" goes from 0 to 1, and so does Selection().
  model.MoveDown();
  EXPECT_EQ(model.Entries(), (std::vector<std::string>{"TAP:b", "TAP:a", "TAP:c"}));
  EXPECT_EQ(model.Selection(), 1);
  model.Select(2);
  model.MoveDown();  // the last stays last
  EXPECT_EQ(model.Selection(), 2);
  host.yes = false;
  model.Delete();
  EXPECT_EQ(model.Entries().size(), 3u);
  host.yes = true;
  model.Delete();
  EXPECT_EQ(model.Entries(), (std::vector<std::string>{"TAP:b", "TAP:a"}));
  EXPECT_EQ(host.questions.back(), "Delete Address|Are you sure you want to delete the selected address?");
  // A deletion clears the selection, so a second one needs a new choice first.
  EXPECT_FALSE(model.ItemButtonsEnabled());
  EXPECT_EQ(entry.AccessList, "TAP:a;TAP:b;TAP:c");  // nothing written before OK
}

}  // namespace
