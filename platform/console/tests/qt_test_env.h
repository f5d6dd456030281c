#pragma once
// The environment of the console's widget tests: the offscreen platform, a private runtime directory
// and one QApplication for the test program.

#include <cstdlib>
#include <filesystem>

#include <QApplication>

#include "tests/support/temp_root.h"

namespace qvnx::console::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "qvnx-console-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static const std::filesystem::path runtime = qvnx::testing::MakeTempDir("xdg");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace qvnx::console::testing
