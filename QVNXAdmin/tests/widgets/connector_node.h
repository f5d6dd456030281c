#pragma once
// The connector node of the test organisation as an administrator reaches it in the console window:
// the host's roots added, the window shown, the Connectors container opened and its first child taken.

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "QVNXConsole/core/console_core.h"
#include "QVNXConsole/host/console_window.h"

namespace qvnxadmin::widgettest {

inline constexpr const char* kConnectors =
    "Exchange System Manager/First Organization/Administrative Groups/First Administrative Group/"
    "Routing Groups/First Routing Group/Connectors";

// The connector's scope item, or nullptr (with the failure recorded) when the path cannot be shown.
inline QTreeWidgetItem* ShowConnectorNode(qvnx::console::ConsoleWindow& window, qvnx::console::ConsoleCore& core) {
  core.AddRoots();
  window.show();
  if (!window.ShowPath(kConnectors)) {
    ADD_FAILURE() << "the Connectors container cannot be shown: " << core.last_error();
    return nullptr;
  }
  QTreeWidgetItem* node = window.scope_tree()->currentItem()->child(0);
  if (node == nullptr) ADD_FAILURE() << "the Connectors container has no connector";
  return node;
}

}  // namespace qvnxadmin::widgettest
