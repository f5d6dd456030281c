#pragma once
// A device page over an in-memory directory: the domain, a connector whose ServerName is SRV1, the
// provider file on SRV1's share, one device contact, a scripted prompter and a scripted dialog host.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/access_ui/access_dialog_host.h"
#include "common/devicepage/device_page.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/directory/memory_directory.h"
#include "tests/support/temp_root.h"

namespace devicepage_test {

inline const std::string kDevice = "CN=Pager,CN=Users,DC=quorvane,DC=test";
inline const std::string kPath = "LDAP://" + kDevice;

struct Box {
  std::string caption;
  std::string text;
  uint32_t style;
};

class ScriptedPrompter : public qvnx::console::Prompter {
 public:
  int Show(const std::string& caption, const std::string& text, uint32_t style) override {
    boxes.push_back({caption, text, style});
    return answer;
  }
  std::vector<Box> boxes;
  int answer = 1;  // IDOK
};

// Answers the protocol selection and the protocol dialog with set entries.
class ScriptedHost : public access_ui::AccessDialogHost {
 public:
  std::optional<access_ui::Protocol> SelectProtocol(int kind) override {
    kinds.push_back(kind);
    return protocol;
  }
  bool EditAccess(access_ui::ProtocolForm& form) override {
    seen.push_back(form);
    if (!entry) return false;
    form = access_ui::ParseAccessEntry(form.protocol, *entry, 0);
    return true;
  }
  bool Confirm(const std::string&, const std::string&) override { return true; }
  std::optional<access_ui::Protocol> protocol;
  std::optional<std::string> entry;
  std::vector<int> kinds;
  std::vector<access_ui::ProtocolForm> seen;
};

struct Provider {
  std::string name;
  std::string access_list;
  int16_t max_length;
};

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The contact with these attributes besides cn and objectClass.
  void Contact(const std::vector<qvnx::directory::Attribute>& attributes);
  void Providers(const std::vector<Provider>& providers);
  // A page as the property-sheet extension makes it, initialised.
  devicepage::CProp& Open();
  std::vector<std::string> Values(const std::string& attribute) const;

  qvnx::testing::TempRoot root_;
  std::shared_ptr<qvnx::directory::MemoryDirectory> dir_;
  std::unique_ptr<qvnx::directory::ScopedProvider> use_;
  ScriptedPrompter prompter_;
  qvnx::console::Prompter* previous_ = nullptr;
  std::unique_ptr<devicepage::CProp> page_;
  ScriptedHost* host_ = nullptr;
};

}  // namespace devicepage_test
