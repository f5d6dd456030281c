#pragma once
// A logged-on gateway session on a private root, installed as the gateway's MAPI objects, with the
// address type "QVNX" and an address book over an in-memory directory; helpers to read what reached the
// transfer agent's spool.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/exchange/gateway_logon.h"
#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/mapi/folder_files.h"
#include "platform/mapi/tests/gateway_fixture.h"

namespace exchange_testing {

namespace mapi = qvnx::mapi;

class ExchangeTest : public mapi::testing::GatewayTest {
 protected:
  void SetUp() override {
    GatewayTest::SetUp();
    if (HasFatalFailure()) return;
    GatewayConfiguration settings;
    settings.AddressType = "QVNX";
    SetConfigurationForTest(settings);
    std::shared_ptr<mapi::AddrBook> book;
    ASSERT_EQ(session_->OpenAddressBook(mapi::AB_NO_DIALOG, book), S_OK);
    GatewayMapiObjects objects;
    objects.Session = session_;
    objects.Store = store_;
    objects.MtsIn = mts_in_;
    objects.MtsOut = mts_out_;
    objects.AddressBook = book;
    ASSERT_EQ(FindGlobalAddressList(*book, objects.GlobalAddressListEntryId), S_OK);
    uint32_t type = 0;
    std::shared_ptr<mapi::MapiObject> gal;
    ASSERT_EQ(book->OpenEntry(objects.GlobalAddressListEntryId, 0, type, gal), S_OK);
    objects.GlobalAddressList = std::dynamic_pointer_cast<mapi::ABContainer>(gal);
    SetGatewayMapiObjects(std::move(objects));
  }

  void TearDown() override {
    ClearGatewayMapiObjects();
    SetConfigurationForTest(GatewayConfiguration{});
    GatewayTest::TearDown();
  }

  // A directory user with the given proxy addresses.
  void AddUser(const std::string& name, const std::string& alias, std::vector<std::string> proxies = {}) {
    mapi::AbEntry e;
    e.display_name = name;
    e.alias = alias;
    e.legacy_dn = "/o=Org/ou=Site/cn=Recipients/cn=" + alias;
    e.proxy_addresses = std::move(proxies);
    source_->Add(e);
  }

  // Every message of a folder of the store, in arrival order.
  static std::vector<mapi::MessageData> FolderMessages(std::string_view key) {
    mapi::FolderFiles files(key);
    std::vector<std::string> ids;
    EXPECT_EQ(files.List(ids), S_OK);
    std::vector<mapi::MessageData> out(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(files.Load(ids[i], out[i]), S_OK);
    return out;
  }
  static std::vector<mapi::MessageData> Submitted() { return FolderMessages(mapi::kSubmittedFolder); }
  static std::vector<mapi::MessageData> InMtsIn() { return FolderMessages(mapi::kMtsInFolder); }

  // The event log of the private root.
  static std::string Events() {
    std::string text;
    // No log yet reads as no events.
    (void)qvnx::base::ReadWholeFile(qvnx::base::RootSubdirectory("eventlog", false) / "Application.log", text);
    return text;
  }

  static int32_t Long(const mapi::PropList& props, mapi::PropTag tag) {
    const mapi::PropValue* v = mapi::FindProp(props, tag);
    return v != nullptr ? v->l : -999;
  }
};

}  // namespace exchange_testing
