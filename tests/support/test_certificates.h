#pragma once
// Certificates for TLS test peers, made with the openssl command once per test program (in a temp
// directory removed at exit). Every key is an EC P-256 key; every PEM file holds one certificate or key.
//
//   ca            the test CA ("Quorvane Test CA"): trust it by pointing the ExtraCAFile setting at
//                 ca_file (or ca_with_crl_file, which also holds a CRL revoking `revoked`)
//   server        localhost and 127.0.0.1, issued by the test CA, valid for ten years
//   expired       localhost and 127.0.0.1, issued by the test CA, valid only on 2020-01-01
//   wrong_host    otherhost.example only, issued by the test CA
//   unknown_ca    localhost and 127.0.0.1, issued by another CA that nobody trusts
//   revoked       localhost and 127.0.0.1, issued by the test CA and listed in its CRL
//   expired_wrong_host_unknown_ca, wrong_host_unknown_ca: several faults at once (for the order of
//                 the checks)
//   client        a client certificate for "Quorvane Test Client", issued by the test CA
//   unknown_ca_client  a client certificate for "Untrusted Test Client", issued by the other CA

#include <string>

namespace qvnx::testing {

struct CertPair {
  std::string cert_file;
  std::string key_file;
};

struct TestCertificates {
  std::string dir;
  std::string ca_file;
  std::string ca_with_crl_file;
  CertPair server;
  CertPair expired;
  CertPair wrong_host;
  CertPair unknown_ca;
  CertPair revoked;
  CertPair expired_wrong_host_unknown_ca;
  CertPair wrong_host_unknown_ca;
  CertPair client;
  CertPair unknown_ca_client;
};

// Made on first use (thread-safe); aborts the test program with a message when openssl fails.
const TestCertificates& GetTestCertificates();

// Puts `pair` into the certificate store directory `store` (created when missing) as NAME.pem and
// NAME.key, the key with mode `key_mode` (the store accepts 0600 or stricter).
void InstallInStore(const CertPair& pair, const std::string& store, const std::string& name,
                    unsigned key_mode = 0600);

}  // namespace qvnx::testing
