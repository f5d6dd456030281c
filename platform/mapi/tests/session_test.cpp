// Initialisation, profiles and logon, in the order the gateway's start-up uses them.

#include "platform/mapi/session.h"

#include <gtest/gtest.h>

#include "platform/mapi/prop_tags.h"
#include "tests/support/temp_root.h"

namespace qvnx::mapi {
namespace {

// Section ids are 16 raw bytes, some of them zero. The explicit length is needed because a string
// built from the literal alone would stop at the first zero, after 11 bytes here and 10 in the
// next one.
const std::string kDirectorySection("\xDC\xA7\x40\xC8\xC0\x42\x10\x1A\xB4\xB9\x08\x00\x2B\x2F\xE1\x82", 16);
const std::string kGlobalSection("\x13\xDB\xB0\xC8\xAA\x05\x10\x1A\x9B\xB0\x00\xAA\x00\x2F\xC4\x5A", 16);

// Every test gets its own root directory, an in-memory address source and an initialised MAPI with
// an admin object. Profiles live in files, so the root keeps those of one test from showing up in
// another.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The address source is global, so it is put in place before anything can ask for it and taken
    // away again in TearDown.
    UseAddressSource(std::make_shared<MemoryAddressSource>());
    ASSERT_EQ(MAPIInitialize(MAPI_NT_SERVICE), S_OK);
    ASSERT_EQ(MAPIAdminProfiles(0, admin_), S_OK);
  }
  void TearDown() override {
    UseAddressSource(nullptr);
    MAPIUninitialize();
  }
  // Creates a profile with the gateway service.
  void GatewayProfile(const std::string& name) {
    // A failed ASSERT leaves only this helper, not the test that called it, so such a test goes on
    // and fails again at its logon.
    ASSERT_EQ(admin_->CreateProfile(name, "", 0), S_OK);
    std::shared_ptr<ServiceAdmin> services;
    ASSERT_EQ(admin_->AdminServices(name, "", 0, services), S_OK);
    ASSERT_EQ(services->CreateMsgService("MSEMS_EdkGateway", "Exchange Access for EDK Gateways", 0), S_OK);
  }
  qvnx::testing::TempRoot root_;
  std::shared_ptr<ProfAdmin> admin_;
};

TEST_F(SessionTest, NothingWorksBeforeInitialisation) {
  // Takes back the initialisation done by SetUp, so that both calls meet the state before
  // start-up.
  MAPIUninitialize();
  std::shared_ptr<ProfAdmin> admin;
  std::shared_ptr<Session> session;
  EXPECT_EQ(MAPIAdminProfiles(0, admin), MAPI_E_NOT_INITIALIZED);
  EXPECT_EQ(MAPILogonEx("x", "", 0, session), MAPI_E_NOT_INITIALIZED);
  // Initialises again so that the MAPIUninitialize in TearDown has a call to match.
  ASSERT_EQ(MAPIInitialize(0), S_OK);
}

TEST_F(SessionTest, ProfilesAreCreatedOnceListedAndDeleted) {
  ASSERT_EQ(admin_->CreateProfile("QuorvaneEX 0000abcd01d9e2f3aabbccdd", "", 0), S_OK);
  // Names are compared without regard to case but stored as given, which the table further down
  // confirms.
  EXPECT_EQ(admin_->CreateProfile("QUORVANEEX 0000ABCD01D9E2F3AABBCCDD", "", 0), E_ACCESSDENIED)
      << "an existing name (any case) is an error";
  EXPECT_EQ(admin_->CreateProfile("", "", 0), MAPI_E_INVALID_PARAMETER);
  // 65 characters are too many, while the 35 of the name above are accepted.
  EXPECT_EQ(admin_->CreateProfile(std::string(65, 'p'), "", 0), MAPI_E_INVALID_PARAMETER);
  ASSERT_EQ(admin_->CreateProfile("second", "", 0), S_OK);

  std::shared_ptr<Table> table;
  ASSERT_EQ(admin_->GetProfileTable(0, table), S_OK);
  RowSet rows;
  std::vector<PropTag> cols = {PR_DISPLAY_NAME};
  ASSERT_EQ(HrQueryAllRows(*table, &cols, nullptr, 0, rows), S_OK);
  // Two rows, so none of the three refused calls left a profile behind.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].s, "QuorvaneEX 0000abcd01d9e2f3aabbccdd") << "the name keeps its case";
  EXPECT_EQ(rows[1][0].s, "second");

  // Deleting ignores case as well: `Second` removes `second`, and the next call finds nothing.
  ASSERT_EQ(admin_->DeleteProfile("Second", 0), S_OK);
  EXPECT_EQ(admin_->DeleteProfile("second", 0), MAPI_E_NOT_FOUND);
  std::shared_ptr<ServiceAdmin> services;
  EXPECT_EQ(admin_->AdminServices("second", "", 0, services), MAPI_E_NOT_FOUND);
  // A second process-wide admin object sees the same profiles (they live in files).
  std::shared_ptr<ProfAdmin> other;
  ASSERT_EQ(MAPIAdminProfiles(0, other), S_OK);
  EXPECT_EQ(other->CreateProfile("QuorvaneEX 0000abcd01d9e2f3aabbccdd", "", 0), E_ACCESSDENIED);
}

TEST_F(SessionTest, ServicesAndSectionsKeepWhatIsSet) {
  ASSERT_EQ(admin_->CreateProfile("p", "", 0), S_OK);
  std::shared_ptr<ServiceAdmin> services;
  ASSERT_EQ(admin_->AdminServices("p", "", 0, services), S_OK);
  // The service name must be a known one. The second argument is free text, as `x` is accepted in
  // the next call.
  EXPECT_EQ(services->CreateMsgService("MSEMS_Other", "x", 0), MAPI_E_NOT_FOUND);
  ASSERT_EQ(services->CreateMsgService("MSEMS_EdkGateway", "x", 0), S_OK);

  std::shared_ptr<ProfSect> dir_section, global_section, read_only;
  ASSERT_EQ(services->OpenProfileSection(kDirectorySection, MAPI_MODIFY, dir_section), S_OK);
  // Three values go in, the last being an error value. The call succeeds all the same, and the
  // read further down shows what became of it.
  ASSERT_EQ(dir_section->SetProps({PropValue::String(PR_PROFILE_HOME_SERVER, "gc1.example.org"),
                                   PropValue::Long(0x66390003, 1), PropValue::Error(0x66400003)}),
            S_OK);
  ASSERT_EQ(services->OpenProfileSection(kGlobalSection, MAPI_MODIFY, global_section), S_OK);
  // The home server is set here too, with another value, to show that equal tags in two sections
  // don't overwrite each other.
  ASSERT_EQ(global_section->SetProps({PropValue::Long(0x66190003, 9), PropValue::Long(0x661B0003, 3000),
                                      PropValue::String(PR_PROFILE_HOME_SERVER, "host.example.org")}),
            S_OK);
  EXPECT_EQ(services->OpenProfileSection("short", MAPI_MODIFY, read_only), MAPI_E_INVALID_PARAMETER);

  // Read back through a fresh, read-only section object.
  ASSERT_EQ(services->OpenProfileSection(kDirectorySection, 0, read_only), S_OK);
  PropList got;
  // MAPI_W_ERRORS_RETURNED is a warning and not a failure: the list still has one entry for each
  // tag, in order, with PT_ERROR in place of the value that is absent. Callers that test only for
  // S_OK would throw away the two good values.
  ASSERT_EQ(read_only->GetProps({PR_PROFILE_HOME_SERVER, 0x66390003, 0x66400003}, 0, got), MAPI_W_ERRORS_RETURNED)
      << "an error value is not stored";
  EXPECT_EQ(got[0].s, "gc1.example.org");
  EXPECT_EQ(got[1].l, 1);
  EXPECT_EQ(got[2].type(), PT_ERROR);
  // The section was opened with flags 0, without MAPI_MODIFY, so writing is refused although the
  // same property could be set through `dir_section`.
  EXPECT_EQ(read_only->SetProps({PropValue::Long(0x66390003, 2)}), MAPI_E_NO_ACCESS);
  ASSERT_EQ(global_section->GetProps({PR_PROFILE_HOME_SERVER}, 0, got), S_OK);
  EXPECT_EQ(got[0].s, "host.example.org") << "sections are kept apart";
}

TEST_F(SessionTest, LogonFindsTheDefaultStoreAndItsFolders) {
  std::shared_ptr<Session> session;
  // Logging on to a profile that doesn't exist fails, so the profile has to be created first.
  EXPECT_EQ(MAPILogonEx("missing", "", 0x18032, session), MAPI_E_LOGON_FAILED);
  GatewayProfile("gw");
  ASSERT_EQ(MAPILogonEx("gw", "", 0x18032, session), S_OK);
  // The session keeps working after its temporary profile is deleted.
  ASSERT_EQ(admin_->DeleteProfile("gw", 0), S_OK);

  std::shared_ptr<Table> stores;
  ASSERT_EQ(session->GetMsgStoresTable(0, stores), S_OK);
  uint32_t count = 0;
  // The count is fetched first because it becomes the number of rows asked for below. The seek
  // puts the cursor on the first row, so that this number covers the whole table.
  ASSERT_EQ(stores->GetRowCount(0, count), S_OK);
  ASSERT_EQ(stores->SetColumns({PR_DEFAULT_STORE, PR_ENTRYID}, 0), S_OK);
  ASSERT_EQ(stores->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
  RowSet rows;
  ASSERT_EQ(stores->QueryRows(static_cast<int32_t>(count), 0, rows), S_OK);
  ASSERT_EQ(rows.size(), 2u);
  // The table has two stores, and the first is neither the default nor one that can be opened.
  // Code that takes the first row without looking at PR_DEFAULT_STORE would therefore fail.
  EXPECT_FALSE(rows[0][0].b()) << "the first store is not the default one";
  std::shared_ptr<MsgStore> store;
  EXPECT_EQ(session->OpenMsgStore(rows[0][1].s, MDB_WRITE, store), MAPI_E_NOT_FOUND);
  ASSERT_TRUE(rows[1][0].b());
  ASSERT_EQ(session->OpenMsgStore(rows[1][1].s, MDB_NO_DIALOG | MDB_WRITE | MAPI_DEFERRED_ERRORS, store), S_OK);

  uint32_t type = 0;
  std::shared_ptr<MapiObject> root, in, out;
  // An empty entry id opens the root folder of the store.
  ASSERT_EQ(store->OpenEntry("", MAPI_MODIFY | MAPI_DEFERRED_ERRORS, type, root), S_OK);
  EXPECT_EQ(type, MAPI_FOLDER);
  PropList ids;
  ASSERT_EQ(store->GetProps({PR_GW_MTSIN_ENTRYID, PR_GW_MTSOUT_ENTRYID}, 0, ids), S_OK);
  // A value that can't be read comes back with an error type in its tag, so comparing the whole
  // tag shows that `ids[0].s` really is an entry id.
  ASSERT_EQ(ids[0].tag, PR_GW_MTSIN_ENTRYID);
  ASSERT_EQ(ids[1].tag, PR_GW_MTSOUT_ENTRYID);
  EXPECT_NE(ids[0].s, ids[1].s);
  // OpenEntry returns the general object type. The cast gives null if the object is no folder,
  // which is checked before its first use.
  auto* root_folder = dynamic_cast<Folder*>(root.get());
  ASSERT_NE(root_folder, nullptr);
  ASSERT_EQ(root_folder->OpenEntry(ids[0].s, MAPI_MODIFY, type, in), S_OK);
  EXPECT_EQ(type, MAPI_FOLDER);
  ASSERT_EQ(root_folder->OpenEntry(ids[1].s, MAPI_MODIFY, type, out), S_OK);
  EXPECT_EQ(type, MAPI_FOLDER);
  EXPECT_EQ(dynamic_cast<Folder*>(out.get())->key(), "MTS-OUT");
  EXPECT_EQ(root_folder->OpenEntry("not an entry id", 0, type, out), MAPI_E_UNKNOWN_ENTRYID);

  // After Logoff every object of the session reports the end of the session.
  ASSERT_EQ(session->Logoff(0), S_OK);
  PropList props;
  EXPECT_EQ(store->GetProps({PR_GW_MTSIN_ENTRYID}, 0, props), MAPI_E_END_OF_SESSION);
  // `in` is passed as the output here and used again two lines on, so a refused OpenEntry must
  // leave the old object in place.
  EXPECT_EQ(store->OpenEntry(ids[0].s, 0, type, in), MAPI_E_END_OF_SESSION);
  std::shared_ptr<Table> table;
  EXPECT_EQ(dynamic_cast<Folder*>(in.get())->GetContentsTable(0, table), MAPI_E_END_OF_SESSION);
  std::shared_ptr<AddrBook> ab;
  EXPECT_EQ(session->OpenAddressBook(AB_NO_DIALOG, ab), MAPI_E_END_OF_SESSION);
}

TEST_F(SessionTest, ProfileWithoutTheGatewayServiceHasNoStore) {
  ASSERT_EQ(admin_->CreateProfile("plain", "", 0), S_OK);
  std::shared_ptr<Session> session;
  ASSERT_EQ(MAPILogonEx("plain", "", 0, session), S_OK);
  std::shared_ptr<Table> stores;
  ASSERT_EQ(session->GetMsgStoresTable(0, stores), S_OK);
  // Starts at 9 so that the 0 expected below can only come from the call.
  uint32_t count = 9;
  ASSERT_EQ(stores->GetRowCount(0, count), S_OK);
  EXPECT_EQ(count, 0u);
  std::shared_ptr<MsgStore> store;
  // Knowing the store's entry id is not enough: without the gateway service in the profile the
  // session has no such store.
  EXPECT_EQ(session->OpenMsgStore(GatewayStoreEntryId(), 0, store), MAPI_E_NOT_FOUND);
}

}  // namespace
}  // namespace qvnx::mapi
