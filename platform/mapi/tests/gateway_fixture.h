/*
 * Gives each test its own gateway store and leaves the global address source and MAPI state
 * cleared afterwards. SetUp goes from profile to service to session to store to folders, each step
 * needing the one before. The helpers open or create objects through store_ and the folders, so
 * they work only once SetUp has passed.
 */
#pragma once
// A private root with a logged-on gateway session: the store, MTS-IN, MTS-OUT and an address book
// over an in-memory directory.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/mapi/prop_tags.h"
#include "platform/mapi/session.h"
#include "tests/support/temp_root.h"

namespace qvnx::mapi::testing {

class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body but still runs TearDown, which copes with a
    // store_ that was never opened.
    source_ = std::make_shared<MemoryAddressSource>();
    UseAddressSource(source_);
    ASSERT_EQ(MAPIInitialize(0), S_OK);
    std::shared_ptr<ProfAdmin> admin;
    ASSERT_EQ(MAPIAdminProfiles(0, admin), S_OK);
    ASSERT_EQ(admin->CreateProfile("gw", "", 0), S_OK);
    std::shared_ptr<ServiceAdmin> services;
    ASSERT_EQ(admin->AdminServices("gw", "", 0, services), S_OK);
    ASSERT_EQ(services->CreateMsgService(std::string(kGatewayServiceName), "Gateway", 0), S_OK);
    ASSERT_EQ(MAPILogonEx("gw", "", MAPI_EXTENDED | MAPI_NEW_SESSION, session_), S_OK);
    ASSERT_EQ(session_->OpenMsgStore(GatewayStoreEntryId(), MDB_WRITE, store_), S_OK);
    mts_in_ = OpenFolder(PR_GW_MTSIN_ENTRYID);
    mts_out_ = OpenFolder(PR_GW_MTSOUT_ENTRYID);
  }

  void TearDown() override {
    store_.reset();
    UseAddressSource(nullptr);
    MAPIUninitialize();
  }

  // Reads the folder's entry id from a store property and opens it. EXPECT is used because ASSERT
  // cannot return from a function with a result; at(0) throws if no property came back.
  std::shared_ptr<Folder> OpenFolder(PropTag id_tag) {
    PropList props;
    EXPECT_EQ(store_->GetProps({id_tag}, 0, props), S_OK);
    uint32_t type = 0;
    std::shared_ptr<MapiObject> obj;
    EXPECT_EQ(store_->OpenEntry(props.at(0).s, MAPI_MODIFY, type, obj), S_OK);
    EXPECT_EQ(type, MAPI_FOLDER);
    return std::dynamic_pointer_cast<Folder>(obj);
  }

  // Opens a message of the store by entry id (nullptr when it fails).
  std::shared_ptr<Message> OpenMessage(const EntryId& id, uint32_t flags = MAPI_MODIFY) {
    // Leaving MAPI_MODIFY out of flags gives a read-only message. An id that opens as another kind
    // of object also yields nullptr.
    uint32_t type = 0;
    std::shared_ptr<MapiObject> obj;
    if (FAILED(store_->OpenEntry(id, flags, type, obj)) || type != MAPI_MESSAGE) return nullptr;
    return std::dynamic_pointer_cast<Message>(obj);
  }

  // A saved message of `folder` with the given properties.
  std::shared_ptr<Message> SavedMessage(Folder& folder, const PropList& props) {
    std::shared_ptr<Message> m;
    EXPECT_EQ(folder.CreateMessage(0, m), S_OK);
    EXPECT_EQ(m->SetProps(props), S_OK);
    // Keeps the returned object writable, so a test can go on changing it.
    EXPECT_EQ(m->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    return m;
  }

  // Returns a visible marker for an absent property, so a comparison fails with readable text
  // instead of following a null pointer. Only meaningful for types kept in s.
  static std::string Text(const PropList& props, PropTag tag) {
    const PropValue* v = FindProp(props, tag);
    return v != nullptr ? v->s : std::string("<missing>");
  }

  // Declared first, so the root exists before SetUp runs and is destroyed after the objects below.
  qvnx::testing::TempRoot root_;
  std::shared_ptr<MemoryAddressSource> source_;
  std::shared_ptr<Session> session_;
  std::shared_ptr<MsgStore> store_;
  std::shared_ptr<Folder> mts_in_;
  std::shared_ptr<Folder> mts_out_;
};

}  // namespace qvnx::mapi::testing
