// The console's "Export Devices..." of 10,000 device contacts against a private slapd, set against the
// command-line export (qvnximpexp -E) of the same contacts: prints the seconds of each and the ratio
// console / command line (target: at most 1.2). While the console exports, a 10 ms timer on the
// console's thread counts the turns of its event loop: the longest gap between two turns shows whether
// the window could repaint and take input throughout, and the number of progress texts shown whether
// the progress moved. A program to run by hand (offscreen Qt; see bench/CMakeLists.txt); it needs slapd
// and ldap-utils.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include "QVNXAdmin/devices/device_export_command.h"
#include "QVNXAdmin/devices/device_windows_qt.h"
#include "QVNXAdmin/devices/tests/device_fixture.h"
#include "platform/base/files.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/directory/directory.h"
#include "platform/directory/ldap_settings.h"
#include "tests/support/slapd_fixture.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDevices = 10'000;
constexpr int kRounds = 3;

double Seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The console's windows with the file dialog answered; counts the progress texts the window showed.
class BenchWindows : public qvnxadmin::devices::QtDeviceCommandWindows {
 public:
  explicit BenchWindows(std::string file) : QtDeviceCommandWindows(nullptr), file_(std::move(file)) {}
  std::string ChooseFile(const qvnxadmin::devices::FileDialogSpec&) override { return file_; }
  void OpenProgress(const qvnxadmin::devices::ProgressSpec& spec) override {
    QtDeviceCommandWindows::OpenProgress(spec);
    QObject::connect(progress()->findChild<QLineEdit*>("1002"), &QLineEdit::textChanged, [this] { ++texts_shown; });
  }
  int texts_shown = 0;

 private:
  std::string file_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qvnx::testing::TempRoot root;
  const fs::path runtime = root.path() / "xdg";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  QApplication app(argc, argv);

  qvnx::testing::SlapdServer slapd;
  std::string error;
  if (!slapd.Start(true, &error)) {
    std::fprintf(stderr, "slapd: %s\n", error.c_str());
    return 1;
  }
  if (qvnx::directory::WriteLdapSettings(slapd.ExternalSettings()) != 0) {
    std::fprintf(stderr, "console_export_bench: the directory settings could not be written\n");
    return 1;
  }
  qvnx::directory::SetProvider(nullptr);
  const fs::path work = root.path() / "work";
  fs::create_directories(work);
  const std::string ldif = (work / "devices.ldif").string();
  if (!qvnx::base::WriteFileAtomic(ldif, devicetest::DeviceContactsLdif("BEEP", 0, kDevices))) {
    std::fprintf(stderr, "cannot write %s\n", ldif.c_str());
    return 1;
  }
  const std::string add = "LDAPNOINIT=1 /usr/bin/ldapadd -Q -Y EXTERNAL -H '" + slapd.ldapi_uri() + "' -f " + ldif +
                          " > /dev/null";
  if (std::system(add.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", add.c_str());
    return 1;
  }

  const std::string command = std::string(QVNX_PROGRAM_QVNXIMPEXP) + " -E -ABEEP -F" + (work / "cli.csv").string() +
                              " > /dev/null";
  qvnx::console::ScriptedPrompter prompter;
  BenchWindows windows((work / "console.csv").string());
  int turns = 0;
  Clock::time_point last_turn = Clock::now();
  Clock::duration longest_gap{};
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longest_gap = std::max(longest_gap, now - last_turn);
    last_turn = now;
    ++turns;
  });
  // Rounds of both, alternating; the best time of each counts (the machine may be busy meanwhile).
  double cli = 1e9;
  double console = 1e9;
  QTimer::singleShot(0, [&] {
    for (int round = 0; round < kRounds; ++round) {
      cli = std::min(cli, Seconds([&] {
                       if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
                     }));
      prompter.boxes.clear();
      ticker.start();
      last_turn = Clock::now();
      console = std::min(console, Seconds([&] {
                           qvnxadmin::devices::ExportDevices({"BEEP", "MYSERVER"}, windows, prompter);
                         }));
      ticker.stop();
    }
    app.quit();
  });
  app.exec();

  if (prompter.boxes.size() != 1 || fs::file_size(work / "console.csv") != fs::file_size(work / "cli.csv")) {
    std::fprintf(stderr, "the exports differ (boxes %zu: %s)\n", prompter.boxes.size(),
                 prompter.boxes.empty() ? "" : prompter.boxes[0].text.c_str());
    return 1;
  }
  std::printf("%d device contacts\n", kDevices);
  std::printf("console export %8.2f s   qvnximpexp -E %8.2f s   ratio %.2f   (best of %d each)\n", console, cli,
              console / cli, kRounds);
  std::printf("console thread: %d event loop turns, longest gap %.0f ms; %d progress texts shown\n", turns,
              std::chrono::duration<double, std::milli>(longest_gap).count(), windows.texts_shown);
  return 0;
}
