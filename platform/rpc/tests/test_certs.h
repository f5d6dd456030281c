#pragma once
// Certificates for the TLS tests, made with the openssl command at test time in a directory of their own:
//   ca.pem / ca.key             the test CA
//   server.pem / server.key     signed by the CA, for 127.0.0.1 and localhost
//   client.pem / client.key     signed by the CA
//   rogue.pem / rogue.key       a self-signed client certificate (no CA of ours)
//   other-ca.pem                a CA that signed none of them

#include <filesystem>

namespace qvnx::rpc::testing {

// Makes the files once per test program; false (with the openssl output on stderr) when it fails.
bool MakeTestCertificates(std::filesystem::path& dir);

}  // namespace qvnx::rpc::testing
