// Modems.dat on the connector share, and the "Modem Configuration" dialog that offers its types and
// the connector computer's ports.

#include "QVNXAdmin/pages/modems_dat.h"

#include <gtest/gtest.h>

#include "QVNXAdmin/pages/modem_dialog_logic.h"
#include "platform/base/win32_error.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/registry/registry.h"
#include "platform/serial/port_names.h"
#include "platform/share/share_file.h"
#include "platform/share/shares.h"
#include "tests/support/temp_root.h"

namespace qvnxadmin {
namespace {

namespace fs = std::filesystem;

// A line is split at its first comma, so later commas belong to the init string. Lines are read in
// pieces of at most 199 characters, newline included. 199 x's followed by a comma therefore give a
// first piece with no comma, taken whole as init string, and a second piece holding just the
// comma, which is an empty type and init string. 196 x's plus ",y" and the newline make exactly
// 199 and stay together.
TEST(ModemsDat, SplitsLinesIntoTypeAndInitString) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::pair<std::string, std::string>> want;
  } cases[] = {
      {"two commas", "Generic,AT&F,S0=0\r\n", {{"Generic", "AT&F,S0=0"}}},
      {"no comma: all init string", "ATZ\n", {{"", "ATZ"}}},
      {"empty line", "A,1\n\nB,2\n", {{"A", "1"}, {"", ""}, {"B", "2"}}},
      {"last line without newline keeps its last character", "A,1\nB,2", {{"A", "1"}, {"B", "2"}}},
      {"tilde dropped", "Ty~pe,AT~Z\n", {{"Type", "ATZ"}}},
      {"long line in pieces of 199", std::string(199, 'x') + "," + "\n",
       {{"", std::string(199, 'x')}, {"", ""}}},
      {"a 198-character line is one line", std::string(196, 'x') + ",y\n", {{std::string(196, 'x'), "y"}}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<ModemType> got = ParseModemsDat(c.text);
    // Fatal on a mismatch, because the loop below indexes the expected entries by the position in
    // the result.
    ASSERT_EQ(got.size(), c.want.size()) << c.label;
    for (size_t i = 0; i < got.size(); ++i) {
      // Numbers start at 1 and count pieces rather than lines of the file: the one long line above
      // yields entries 1 and 2.
      EXPECT_EQ(got[i].line, static_cast<int>(i) + 1) << c.label;
      EXPECT_EQ(got[i].type, c.want[i].first) << c.label;
      EXPECT_EQ(got[i].init_string, c.want[i].second) << c.label;
    }
  }
}

// Gives the dialog logic a real share in a temporary tree and a prompter that records message
// boxes instead of showing them. The root is declared first, so it is destroyed last, after the
// members that may depend on it.
class ModemDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path program = root_.path() / "program";
    fs::create_directories(program);
    // The share has to exist before a test writes Modems.dat, since that path goes through the
    // share name.
    ASSERT_EQ(qvnx::share::AddShare("QuorvaneEX", program), ERROR_SUCCESS);
    local_ = qvnx::share::LocalServerName();
  }
  void WriteModemsDat(const std::string& text) {
    ASSERT_EQ(qvnx::share::ReplaceShareFile(ModemsDatPath(local_), text), ERROR_SUCCESS);
  }
  // Fills the local computer's serial port key, where the value's name is the device and its data
  // is the port name to offer. Tests that skip this see just the fixed ports.
  void SetSerialPorts(const std::vector<std::pair<std::string, std::string>>& ports) {
    qvnx::registry::RegKey key;
    ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::serial::kSerialCommKey), ERROR_SUCCESS);
    for (const auto& [device, name] : ports) ASSERT_EQ(key.SetString(device, name), ERROR_SUCCESS);
  }
  qvnx::testing::TempRoot root_;
  qvnx::console::ScriptedPrompter prompter_;
  std::string local_;
};

TEST_F(ModemDialogTest, OffersSortedTypesAndFillsTheInitStringOfTheChosenType) {
  // The file order is deliberately not the display order. Sorting ignores case: a plain byte
  // comparison would put "Zoom" before "hayes".
  WriteModemsDat("Zoom,ATZ\r\nhayes,AT&F\r\nGeneric,AT&F,S0=0\r\n");
  CModemList list;
  ConfiguredModem* record = list.NewModem();
  ModemDialogLogic d(*record, local_, list);
  d.Init();
  EXPECT_EQ(d.controls().Get(IDC_MODEM_TYPE).items, (std::vector<std::string>{"Generic", "hayes", "Zoom"}));
  EXPECT_EQ(d.controls().Get(IDC_MODEM_TYPE).selection, -1) << "a new modem preselects no type";
  EXPECT_FALSE(d.controls().Enabled(IDC_MODEM_OK));

  // Row 0 is Generic, which is the third line of the file. Getting its init string proves that the
  // choice is resolved through the sorted list and not by line position.
  d.controls().Select(IDC_MODEM_TYPE, 0);
  // Select changes the control's state; the event is the notification a widget would send, and it
  // is what makes the logic fill the init string and reconsider OK.
  d.OnControlEvent(IDC_MODEM_TYPE, ControlEvent::kSelChanged);
  EXPECT_EQ(d.controls().Text(IDC_MODEM_INIT), "AT&F,S0=0");
  EXPECT_FALSE(d.controls().Enabled(IDC_MODEM_OK)) << "no port yet";
  // Row 2 is COM2, since the list starts with NONE and COM1 and no other modem holds a port here.
  d.controls().Select(IDC_MODEM_PORT, 2);
  d.OnControlEvent(IDC_MODEM_PORT, ControlEvent::kSelChanged);
  EXPECT_TRUE(d.controls().Enabled(IDC_MODEM_OK));

  // A "~" inside an init string would split it in two when the lists are joined, so OK drops it
  // and "AT~&F" reaches the record as "AT&F".
  d.controls().SetText(IDC_MODEM_INIT, "AT~&F");
  d.OnOK();
  EXPECT_EQ(*record, (ConfiguredModem{"Generic", "COM2", "AT&F"}));
  EXPECT_TRUE(prompter_.boxes.empty());
}

TEST_F(ModemDialogTest, PortsOfOtherModemsAreNotOfferedButTheRecordKeepsItsOwn) {
  WriteModemsDat("Hayes,ATZ\n");
  // COM10 begins with COM1, so a prefix comparison would wrongly hide it once COM1 is in use. COM3
  // and COM4 are offered below although the key does not name them.
  SetSerialPorts({{"/dev/ttyUSB0", "COM10"}, {"/dev/ttyUSB1", "COM1"}});
  CModemList list;
  ConfiguredModem* first = list.AppendModem("Hayes", "COM2", "ATZ");
  list.AppendModem("Hayes", "COM1", "ATZ");
  // Two modems on NONE, and NONE must still be offered to a third: it is not a port that can be
  // used up.
  list.AppendModem("Hayes", "NONE", "ATZ");
  list.AppendModem("Hayes", "NONE", "ATZ");

  ModemDialogLogic d(*first, local_, list);
  d.Init();
  // COM1 is taken (exactly: COM10 stays); NONE may be shared; the modem's own COM2 stays and is chosen.
  EXPECT_EQ(d.controls().Get(IDC_MODEM_PORT).items,
            (std::vector<std::string>{"NONE", "COM2", "COM3", "COM4", "COM10"}));
  EXPECT_EQ(d.controls().Text(IDC_MODEM_PORT), "COM2");
  EXPECT_EQ(d.controls().Text(IDC_MODEM_TYPE), "Hayes");
  EXPECT_EQ(d.controls().Text(IDC_MODEM_INIT), "ATZ");
  EXPECT_TRUE(d.controls().Enabled(IDC_MODEM_OK));
}

TEST_F(ModemDialogTest, ARemoteComputerOffersTheFixedPortsAndAMissingFileOnlyCancel) {
  CModemList list;
  ConfiguredModem* record = list.NewModem();
  // COM7 is missing from the fixed list below because this modem holds it.
  list.AppendModem("X", "COM7", "");
  ModemDialogLogic d(*record, "othersrv", list);
  d.Init();
  EXPECT_EQ(d.controls().Get(IDC_MODEM_PORT).items,
            (std::vector<std::string>{"NONE", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM8", "COM9"}));
  // Fatal when there is no box, because the lines below read the first one.
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].caption, "Modem Configuration Error");
  EXPECT_EQ(prompter_.boxes[0].text,
            "Unable to open the modem data file at \\\\othersrv\\QuorvaneEX\\Modems.dat.  Please be sure the share "
            "name \"QuorvaneEX\" is configured on server othersrv and that the account under which you are "
            "currently logged in with has read permissions.");
  EXPECT_EQ(prompter_.boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_TRUE(d.controls().Get(IDC_MODEM_TYPE).items.empty());
  // A port alone is not enough. With no types to choose from, OK stays disabled and the user can
  // just cancel.
  d.controls().Select(IDC_MODEM_PORT, 1);
  d.OnControlEvent(IDC_MODEM_PORT, ControlEvent::kSelChanged);
  EXPECT_FALSE(d.controls().Enabled(IDC_MODEM_OK));
}

}  // namespace
}  // namespace qvnxadmin
