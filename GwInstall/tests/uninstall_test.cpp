/*
 * Runs the uninstaller against an imitation of a complete installation and reads back what is left
 * in the service list, on disk and in the directory. Scripted answers steer UninstInitialize
 * through its questions; other tests call RemoveService directly to reach its waits and failures.
 * For the waits a child process plays a service that will not stop, and a fake clock makes the
 * time pass. SavedSettings is shared by the whole process, so the fixture empties it before and
 * after a test.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "GwInstall/gateway_object.h"
#include "GwInstall/gwinstall.h"
#include "GwInstall/root_paths.h"
#include "GwInstall/tests/setup_fixture.h"
#include "GwInstall/uninstall.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/console/mmc.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"
#include "platform/sync/clock.h"

namespace gwinstall::testing {
namespace {

namespace fs = std::filesystem;
using qvnx::directory::Value;

// The server and site in this text must match the names that SetUp stores.
const char kQuestion1[] = "Is Quorvane/ex installed on any servers other than SRV1 in the site First Organization?";

class Uninstall : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // Settings saved by an earlier test would otherwise still be there, since they do not belong
    // to the fixture.
    SavedSettings() = {};
    // Must lie below the state root: files are deleted only in such a directory, as the
    // IsBelowStateRoot test shows.
    program_ = qvnx::base::RootDirectory() / "program";
    fs::create_directories(program_);
    qvnx::registry::RegKey shares;
    ASSERT_EQ(shares.Create(qvnx::registry::Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Shares"), 0u);
    ASSERT_EQ(shares.SetString("LocalServerName", "SRV1"), 0u);
    // What an installation leaves: the service with its Parameters, the program's files, the template files.
    qvnx::service::ServiceConfig config;
    config.binary_path = qvnx::service::QuoteProgramPath((program_ / "qvnxgateway").string());
    ASSERT_EQ(qvnx::service::CreateService("QuorvaneEX", config), 0u);
    qvnx::registry::RegKey params;
    ASSERT_EQ(params.Create(qvnx::registry::Hive::kLocalMachine,
                            "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters"),
              0u);
    ASSERT_EQ(params.SetString("HomeDSA", "SRV1"), 0u);
    // Organisation, administrative group and routing group together spell the directory path of
    // the connector object, the same path that Connector() builds.
    ASSERT_EQ(params.SetString("ExchangeOrganization", kOrg), 0u);
    ASSERT_EQ(params.SetString("ExchangeAdminGroup", kAdminGroup), 0u);
    ASSERT_EQ(params.SetString("ExchangeRoutingGroup", kRoutingGroup), 0u);
    // The first four names are files an uninstall removes. keep.txt is not one of them and has to
    // survive, so the directory may not simply be wiped.
    for (const char* f : {"MessageID.dat", "qvnxgateway", "Modems.dat", "a.log", "keep.txt"}) {
      ASSERT_TRUE(qvnx::base::WriteFileAtomic(program_ / f, "x"));
    }
    // This directory shares the fate of the address type: it goes when the type's template entry
    // goes and stays when that stays.
    templates_ = qvnx::base::RootDirectory() / "shares" / "SRV1" / "address" / "PAGE" / "i386";
    fs::create_directories(templates_);
    for (const char* f : {"PageADT.blt", "PageADT.hlp", "PageADT.oel"}) {
      ASSERT_TRUE(qvnx::base::WriteFileAtomic(templates_ / f, "x"));
    }
    ASSERT_EQ(InstallAddressType(nullptr, kOrg.c_str(), "PAGE", templates_.c_str()), 1);
    // A device of another program whose address merely starts with the same letters.
    ASSERT_EQ(directory_->AddEntry("CN=Lower," + std::string("CN=Users,") + kDomain,
                                   {{"objectClass", {Value::String("contact")}}, {"cn", {Value::String("Lower")}},
                                    {"targetAddress", {Value::String("page:A/other")}}}),
              S_OK);
    // A mail user and a contact of another program that carry an address of the type: not devices.
    ASSERT_EQ(directory_->AddEntry("CN=Mail User,CN=Users," + kDomain,
                                   {{"objectClass", {Value::String("user")}}, {"cn", {Value::String("Mail User")}},
                                    {"targetAddress", {Value::String("PAGE:someone@example.test")}}}),
              S_OK);
    ASSERT_EQ(directory_->AddEntry("CN=Foreign,CN=Users," + kDomain,
                                   {{"objectClass", {Value::String("contact")}}, {"cn", {Value::String("Foreign")}},
                                    {"targetAddress", {Value::String("PAGE:A/other")}}}),
              S_OK);
  }
  void TearDown() override {
    // One test calls TearDown and SetUp again between its cases, so the pair has to work more than
    // once on the same fixture object.
    SavedSettings() = {};
    SetupTest::TearDown();
  }
  bool ServiceExists() {
    qvnx::service::ServiceConfig config;
    // Any error counts as absent, not just a missing entry.
    return qvnx::service::QueryServiceConfig("QuorvaneEX", config) == 0;
  }
  // The object is named after the service followed by the server, QuorvaneEX and SRV1, so each
  // server has a connector object of its own.
  std::string Connector() { return "CN=QuorvaneEXSRV1," + kConnectionsDn; }

  fs::path program_, templates_;
};

TEST_F(Uninstall, CancelOnTheFirstQuestionRemovesNothing) {
  boxes_.answers = {IDCANCEL};
  // Cancel gives -1, where a finished uninstall gives 0. The question has to come before the first
  // removal, or the three checks below would fail.
  EXPECT_EQ(UninstInitialize(nullptr), -1);
  ExpectOneBox("Uninstall Quorvane/ex", MB_YESNOCANCEL | MB_ICONQUESTION, kQuestion1);
  EXPECT_TRUE(ServiceExists());
  EXPECT_TRUE(Exists(Connector()));
  EXPECT_TRUE(fs::exists(program_ / "MessageID.dat"));
}

TEST_F(Uninstall, TheAnswersDecideWhatGoesBesidesServiceObjectAndFiles) {
  struct Case {
    std::vector<int> answers;
    bool type_removed, devices_removed;
  };
  // The first answer says whether other servers still use the product. The type goes only after
  // Yes to both the second and the third question, and a No to the second means the third is not
  // asked. Devices go only if the type goes and the first answer was No: {IDYES, IDYES, IDYES}
  // removes the type but keeps the devices that another server may need.
  const Case cases[] = {
      {{IDNO, IDYES, IDYES}, true, true},  {{IDNO, IDYES, IDNO}, false, false}, {{IDNO, IDNO}, false, false},
      {{IDYES, IDYES, IDYES}, true, false}, {{IDYES, IDYES, IDNO}, false, false}, {{IDYES, IDNO}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "answers " << c.answers.size() << " first " << c.answers[0] << " last "
                                      << c.answers.back());
    // root_ lives as long as the test, so files and service entry carry over from case to case.
    // SetUp writes the files again and loads a fresh directory, but its CreateService must
    // succeed, hence the deletion of any old entry in between.
    TearDown();
    directory_.reset();
    // The previous case may have removed the service already.
    (void)qvnx::service::DeleteService("QuorvaneEX");
    SetUp();
    // The prompter is not renewed by SetUp, so boxes of the previous case would be counted again.
    boxes_.boxes.clear();
    boxes_.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(UninstInitialize(nullptr), 0);
    // As many boxes as answers: no question was skipped and none was asked beyond the script.
    ASSERT_EQ(boxes_.boxes.size(), c.answers.size());
    EXPECT_FALSE(ServiceExists());
    EXPECT_FALSE(Exists(Connector()));
    for (const char* f : {"MessageID.dat", "qvnxgateway", "Modems.dat", "a.log"}) EXPECT_FALSE(fs::exists(program_ / f)) << f;
    EXPECT_TRUE(fs::exists(program_ / "keep.txt"));
    EXPECT_EQ(Exists("CN=PAGE," + kTemplatesDn), !c.type_removed);
    EXPECT_EQ(fs::exists(templates_), !c.type_removed);
    EXPECT_EQ(Exists("CN=Pager One,CN=Users," + kDomain), !c.devices_removed);
    EXPECT_TRUE(Exists("CN=Lower,CN=Users," + kDomain)) << "page: in lower case is another type";
    EXPECT_TRUE(Exists("CN=Mail User,CN=Users," + kDomain)) << "users are never devices";
    EXPECT_TRUE(Exists("CN=Foreign,CN=Users," + kDomain)) << "only contacts with extensionName QVNX are devices";
  }
}

// Without a connector object there is no address type to ask about: only the first question is asked,
// and the service and the files still go.
TEST_F(Uninstall, WithoutAConnectorObjectNoQuestionNamesAnEmptyAddressType) {
  std::unique_ptr<qvnx::directory::DirectoryObject> connections;
  ASSERT_EQ(qvnx::directory::OpenObject("LDAP://" + kConnectionsDn, connections), S_OK);
  ASSERT_EQ(connections->DeleteDSObject("CN=QuorvaneEXSRV1"), S_OK);
  // More answers than needed: a question too many would get its reply and then show up as a second
  // box, instead of running out of script.
  boxes_.answers = {IDNO, IDYES, IDYES};
  EXPECT_EQ(UninstInitialize(nullptr), 0);
  ExpectOneBox("Uninstall Quorvane/ex", MB_YESNOCANCEL | MB_ICONQUESTION, kQuestion1);
  EXPECT_FALSE(ServiceExists());
  EXPECT_FALSE(fs::exists(program_ / "MessageID.dat"));
  EXPECT_TRUE(Exists("CN=PAGE," + kTemplatesDn));
}

TEST_F(Uninstall, TheAddressTypeIsTheLastAddressSpaceEntrysType) {
  std::unique_ptr<qvnx::directory::DirectoryObject> object;
  ASSERT_EQ(qvnx::directory::OpenObject("LDAP://" + Connector(), object), S_OK);
  // The last value wins, and a leading \"Local:\" is not the type: \"Local:SMS:*;1\" gives SMS,
  // while PAGE in the first value is passed over.
  ASSERT_EQ(object->PutEx(qvnx::directory::PropertyOp::kUpdate, "routingList",
                          {Value::String("PAGE:*;1"), Value::String("Local:SMS:*;1")}),
            S_OK);
  // PutEx changes only the object's own property cache; SetInfo writes it to the directory, where
  // the lookup below can find it.
  ASSERT_EQ(object->SetInfo(), S_OK);
  std::string type = "unchanged";
  ASSERT_TRUE(GetGatewayAddressType(kOrg, kAdminGroup, kRoutingGroup, "QuorvaneEXSRV1", type));
  EXPECT_EQ(type, "SMS");
  // Nothing stands before the colon, so there is no type. The call reports false and leaves the
  // caller's string as it was.
  ASSERT_EQ(object->PutEx(qvnx::directory::PropertyOp::kUpdate, "routingList", {Value::String(":x")}), S_OK);
  ASSERT_EQ(object->SetInfo(), S_OK);
  type = "unchanged";
  EXPECT_FALSE(GetGatewayAddressType(kOrg, kAdminGroup, kRoutingGroup, "QuorvaneEXSRV1", type));
  EXPECT_EQ(type, "unchanged");
}

TEST_F(Uninstall, FilesAreDeletedOnlyInADirectoryBelowTheRoot) {
  const std::string root = qvnx::base::RootDirectory().string();
  struct Case {
    std::string dir;
    bool deletable;
  };
  // The root itself is refused, only what lies below it passes. \"/../elsewhere\" starts with the
  // text of the root and still leads out of it, so comparing prefixes alone would not be enough.
  const Case cases[] = {{"", false}, {"/", false}, {root, false}, {root + "/program", true},
                        {root + "/../elsewhere", false}, {"relative/dir", false}, {"/etc", false}};
  for (const Case& c : cases) EXPECT_EQ(IsBelowStateRoot(c.dir), c.deletable) << c.dir;
}

TEST_F(Uninstall, RemoveServiceOfANeverInstalledServiceShowsNoBox) {
  ASSERT_EQ(qvnx::service::DeleteService("QuorvaneEX"), 0u);
  // No service and no connector object for SRV2: both count as already removed, and the result is
  // 1.
  EXPECT_EQ(RemoveService("SRV2", "QuorvaneEX", kOrg.c_str(), kAdminGroup.c_str(), kRoutingGroup.c_str()), 1);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_TRUE(Exists(Connector())) << "another server's connector object stays";
}

// A connector process that ignores the stop, in `state` with the controls it accepts, for the life of
// the object; the clock is a fake one meanwhile, so the one-second polls take no time.
class StubbornConnector {
 public:
  StubbornConnector(uint32_t state, uint32_t controls_accepted) {
    // The child ignores the stop from its first instant: the disposition is set before the fork, so the
    // stop control cannot reach it before it could ignore it.
    auto previous = ::signal(SIGTERM, SIG_IGN);
    // The child inherits the ignored SIGTERM and sleeps for good; the parent gets its own handling
    // back right after the fork.
    child_ = ::fork();
    if (child_ == 0) {
      for (;;) ::pause();
    }
    ::signal(SIGTERM, previous);
    qvnx::service::StatusRecord record;
    record.name = "QuorvaneEX";
    record.pid = child_;
    record.sequence = 1;
    record.status.current_state = state;
    record.status.controls_accepted = controls_accepted;
    // If the fork failed, no record is written and recorded() is false, which the tests assert
    // before they go on.
    recorded_ = child_ > 0 && qvnx::service::WriteStatusRecord(record);
    // The clock in use is a member of this object, so the destructor has to take it out before the
    // member is destroyed.
    qvnx::sync::SetClock(&clock_);
  }
  ~StubbornConnector() {
    qvnx::sync::SetClock(nullptr);
    // The check matters: kill with -1 would signal every process the user may reach. SIGKILL
    // cannot be ignored, and waitpid then collects the child so that no zombie remains.
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }
  bool recorded() const { return recorded_; }
  qvnx::sync::FakeClock& clock() { return clock_; }

 private:
  pid_t child_ = -1;
  bool recorded_ = false;
  qvnx::sync::FakeClock clock_;
};

const char kNoStop[] =
    "The QuorvaneEX service did not stop in a timely manner.  If there are pages currently being transmitted, you "
    "will need to wait for an idle period before performing the installation.";

// The timeout box after 30 polls, Retry waits 30 more, Ignore goes on to delete the service.
TEST_F(Uninstall, AServiceThatNeverStopsAsksAfterThirtyPolls) {
  StubbornConnector connector(qvnx::service::SERVICE_RUNNING, qvnx::service::SERVICE_ACCEPT_STOP);
  ASSERT_TRUE(connector.recorded());
  // Only the difference is checked, so the fake clock may start at any value.
  const uint64_t start = connector.clock().MonotonicMs();
  // Retry after the first 30 seconds starts a second round, and Ignore after that one goes on, so
  // at least 60000 ms pass on the fake clock.
  boxes_.answers = {IDRETRY, IDIGNORE};
  EXPECT_EQ(RemoveService("SRV2", "QuorvaneEX", kOrg.c_str(), kAdminGroup.c_str(), kRoutingGroup.c_str()), 1);
  EXPECT_GE(connector.clock().MonotonicMs() - start, 60000u) << "two rounds of 30 one-second polls";
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  for (const auto& box : boxes_.boxes) {
    EXPECT_EQ(box.text, kNoStop);
    EXPECT_EQ(box.style, MB_ABORTRETRYIGNORE | MB_ICONERROR);
  }
  EXPECT_FALSE(ServiceExists());
}

// A service still starting takes no stop: its start is waited out, and an abandoned wait leaves the
// connector object, its settings and the service entry as they were.
TEST_F(Uninstall, AStartUnderWayIsWaitedOutAndAbortLeavesTheConnector) {
  // With no controls accepted a stop cannot even be sent, yet a start that never ends brings up
  // the same box as a stop that never ends.
  StubbornConnector connector(qvnx::service::SERVICE_START_PENDING, 0);
  ASSERT_TRUE(connector.recorded());
  boxes_.answers = {IDABORT};
  // SRV1 is the server whose connector object exists, so this also shows that the wait comes
  // before the object is touched. Abort returns 0.
  EXPECT_EQ(RemoveService("SRV1", "QuorvaneEX", kOrg.c_str(), kAdminGroup.c_str(), kRoutingGroup.c_str()), 0);
  ExpectOneBox("Setup Failure", MB_ABORTRETRYIGNORE | MB_ICONERROR, kNoStop);
  EXPECT_TRUE(Exists(Connector()));
  EXPECT_TRUE(ServiceExists());
}

TEST_F(Uninstall, AConnectorObjectThatCannotBeDeletedIsReportedAndTheServiceStillGoes) {
  // Makes the deletion fail with access denied, the 80070005 in the text. The box has only an OK
  // button, so no answer is scripted, and the result is still 1.
  directory_->SetReadOnly(true);
  EXPECT_EQ(RemoveService("SRV1", "QuorvaneEX", kOrg.c_str(), kAdminGroup.c_str(), kRoutingGroup.c_str()), 1);
  ExpectOneBox("Setup Failure", MB_OK | MB_ICONEXCLAMATION,
               "The gateway object could not be deleted.  Error code 80070005 was received.  This should not prevent "
               "successful completion of the setup program.");
  EXPECT_FALSE(ServiceExists());
}

}  // namespace
}  // namespace gwinstall::testing
