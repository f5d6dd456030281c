/*
 * Runs the openssl command in a fresh temporary directory to make the keys and certificates, once
 * per process. The first call constructs a static object that creates the directory and runs the
 * steps in order, stopping at the first that fails; later calls hand back the same directory and
 * the same result, so a failure is not retried.
 */
#include "platform/rpc/tests/test_certs.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/temp_root.h"

namespace qvnx::rpc::testing {
namespace {

bool Run(const std::filesystem::path& dir, const std::string& command) {
  std::string line = "cd '" + dir.string() + "' && " + command + " >>openssl.log 2>&1";
  if (std::system(line.c_str()) == 0) return true;
  std::ifstream log(dir / "openssl.log");
  std::cerr << "failed: " << command << "\n" << log.rdbuf();
  return false;
}

bool Make(const std::filesystem::path& dir) {
  // The unnamed stream closes at the end of its statement, so the file is complete before openssl
  // reads it.
  std::ofstream(dir / "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                       "extendedKeyUsage=serverAuth\n";
  std::ofstream(dir / "client.ext") << "extendedKeyUsage=clientAuth\n";
  // Order matters: signing reads ca.pem and ca.key, and each request must exist before it is
  // signed.
  const char* steps[] = {
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=qvnx-test-ca -keyout ca.key -out ca.pem",
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=qvnx-other-ca -keyout other-ca.key -out other-ca.pem",
      "openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout server.key -out server.csr",
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext -out server.pem",
      "openssl req -newkey rsa:2048 -nodes -subj /CN=qvnx-admin -keyout client.key -out client.csr",
      "openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile client.ext -out client.pem",
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=qvnx-rogue -keyout rogue.key -out rogue.pem",
  };
  for (const char* step : steps) {
    if (!Run(dir, step)) return false;
  }
  return true;
}

}  // namespace

bool MakeTestCertificates(std::filesystem::path& dir) {
  // Removed when the test program ends.
  struct Files {
    std::filesystem::path dir = qvnx::testing::MakeTempDir("certs");
    // Must stay declared after dir, as members are initialized in that order and Make needs the
    // path.
    bool ok = Make(dir);
    ~Files() {
      // With an error code a failed removal does not throw, which would end the program from
      // inside a destructor.
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static Files files;
  dir = files.dir;
  return files.ok;
}

}  // namespace qvnx::rpc::testing
