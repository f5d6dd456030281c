/*
 * Checks how ResolvePortDevice turns a port name into a device path, using a temporary root so
 * that the registry holds just what a test stores. The first test fills the key and walks a table
 * of good and bad names; the second leaves the key out and expects the built-in rule.
 */
#include "platform/serial/port_names.h"

#include <gtest/gtest.h>

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/serial/serial_port.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::serial::ResolvePortDevice;

TEST(PortNames, RegistryFirstThenComDefault) {
  qvnx::testing::TempRoot root;
  RegKey key;
  // Value names are device paths and their data is the port name, so the lookup searches by data.
  ASSERT_EQ(key.Create(Hive::kLocalMachine, qvnx::serial::kSerialCommKey), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("/dev/ttyUSB1", "COM10"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("/dev/ttyUSB0", "COM1"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("/dev/ttyACM0", "Modem"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("/dev/ttyX", 3), ERROR_SUCCESS);  // not a text: ignored

  // Without an entry COMn becomes /dev/ttyS(n-1), for n from 1 to 256: COM2 gives ttyS1 and COM256
  // gives ttyS255.
  struct {
    const char* name;
    uint32_t rc;
    const char* path;
  } const cases[] = {
      {"COM1", ERROR_SUCCESS, "/dev/ttyUSB0"},   // registry wins over the default
      {"com1", ERROR_SUCCESS, "/dev/ttyUSB0"},   // names compare without case
      {"COM10", ERROR_SUCCESS, "/dev/ttyUSB1"},  // whole names: COM1 is not a prefix match
      {"modem", ERROR_SUCCESS, "/dev/ttyACM0"},
      {"COM2", ERROR_SUCCESS, "/dev/ttyS1"},
      {"COM256", ERROR_SUCCESS, "/dev/ttyS255"},
      {"COM257", qvnx::serial::kErrorDeviceNotExist, ""},
      {"COM0", qvnx::serial::kErrorDeviceNotExist, ""},
      {"COM01", qvnx::serial::kErrorDeviceNotExist, ""},
      {"COM1:", qvnx::serial::kErrorDeviceNotExist, ""},
      {"COM", qvnx::serial::kErrorDeviceNotExist, ""},
      {"LPT1", qvnx::serial::kErrorDeviceNotExist, ""},
      {"../ttyS0", qvnx::serial::kErrorDeviceNotExist, ""},
      {"", qvnx::serial::kErrorDeviceNotExist, ""},
  };
  for (const auto& c : cases) {
    std::string path;
    EXPECT_EQ(ResolvePortDevice(c.name, path), c.rc) << c.name;
    // For failing names the empty path in the table is a filler and is not compared.
    if (c.rc == ERROR_SUCCESS) {
      EXPECT_EQ(path, c.path) << c.name;
    }
  }
}

TEST(PortNames, DefaultsWithoutTheKey) {
  qvnx::testing::TempRoot root;
  std::string path;
  ASSERT_EQ(ResolvePortDevice("COM3", path), ERROR_SUCCESS);
  EXPECT_EQ(path, "/dev/ttyS2");
}

}  // namespace
