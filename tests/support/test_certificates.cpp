/*
 * Builds the whole certificate set by running openssl. GetTestCertificates calls Make once; Make
 * creates two CAs with MakeCa, has Issue sign each leaf with one of them, then revokes one leaf
 * and joins the CRL to the CA certificate. Everything lands in one temp directory, which an exit
 * handler removes. The order matters: a CA must exist before it issues, and a leaf must be issued
 * before it can be revoked.
 */
#include "tests/support/test_certificates.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "tests/support/temp_root.h"

namespace qvnx::testing {

namespace {

namespace fs = std::filesystem;

// The command goes through the shell, so arguments with spaces, such as subject names, must come
// quoted. Its output is discarded; on failure only the command itself is printed.
void Run(const std::string& command) {
  const std::string full = command + " >/dev/null 2>&1";
  if (std::system(full.c_str()) != 0) {
    std::fprintf(stderr, "test certificates: command failed: %s\n", command.c_str());
    std::abort();
  }
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A CA of its own: key, self-signed certificate and the files `openssl ca` keeps.
struct MiniCa {
  fs::path dir;
  fs::path config;
  fs::path cert;
};

MiniCa MakeCa(const fs::path& root, const std::string& name, const std::string& common_name) {
  MiniCa ca;
  ca.dir = root / name;
  fs::create_directories(ca.dir / "issued");
  ca.cert = ca.dir / "ca.pem";
  // `openssl ca` expects its database and number files to exist: an empty index means nothing
  // issued yet, and the numbers count up from hexadecimal 1000.
  WriteText(ca.dir / "index.txt", "");
  WriteText(ca.dir / "serial", "1000\n");
  WriteText(ca.dir / "crlnumber", "1000\n");
  ca.config = ca.dir / "ca.cnf";
  // copy_extensions carries the subjectAltName from the request into the certificate; without it
  // the leaf would lose its host names. unique_subject = no lets one CA issue several leaves for
  // "localhost".
  WriteText(ca.config,
            "[ ca ]\ndefault_ca = test_ca\n[ test_ca ]\n"
            "dir = " + ca.dir.string() + "\n"
            "database = $dir/index.txt\nnew_certs_dir = $dir/issued\ncertificate = $dir/ca.pem\n"
            "private_key = $dir/ca.key\nserial = $dir/serial\ncrlnumber = $dir/crlnumber\n"
            "default_md = sha256\npolicy = policy_any\ncopy_extensions = copy\ndefault_crl_days = 3650\n"
            "unique_subject = no\n[ policy_any ]\ncommonName = supplied\n");
  // The key and certificate must get the names that private_key and certificate have in the
  // configuration.
  Run("openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650"
      " -keyout " + (ca.dir / "ca.key").string() + " -out " + ca.cert.string() +
      " -subj '/CN=" + common_name + "'"
      " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
  return ca;
}

// Issues a leaf for `common_name` with the subjectAltName `alt_names`; `dates` are the openssl ca
// options for its validity ("-days N" or "-startdate ... -enddate ...").
CertPair Issue(const MiniCa& ca, const std::string& name, const std::string& common_name,
               const std::string& alt_names, const std::string& dates) {
  CertPair pair;
  // Leaves lie beside the CA directories, not inside them, so names must be unique across both
  // CAs: "server" becomes <root>/server.key, .csr and .pem.
  const fs::path base = ca.dir.parent_path() / name;
  pair.key_file = base.string() + ".key";
  pair.cert_file = base.string() + ".pem";
  const std::string csr = base.string() + ".csr";
  Run("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + pair.key_file +
      " -out " + csr + " -subj '/CN=" + common_name + "' -addext 'subjectAltName=" + alt_names + "'"
      " -addext basicConstraints=CA:FALSE");
  // -notext keeps the readable dump out, so the output is just the PEM block; -batch stops openssl
  // from asking for confirmation.
  Run("openssl ca -batch -notext -config " + ca.config.string() + " " + dates + " -in " + csr +
      " -out " + pair.cert_file);
  return pair;
}

TestCertificates Make() {
  TestCertificates certs;
  const fs::path root = MakeTempDir("certs");
  certs.dir = root.string();
  const std::string local = "DNS:localhost,IP:127.0.0.1";
  const std::string past = "-startdate 20200101000000Z -enddate 20200102000000Z";
  const std::string ten_years = "-days 3650";

  MiniCa ca = MakeCa(root, "ca", "Quorvane Test CA");
  MiniCa other = MakeCa(root, "other_ca", "Untrusted Test CA");
  certs.ca_file = ca.cert.string();
  certs.server = Issue(ca, "server", "localhost", local, ten_years);
  certs.expired = Issue(ca, "expired", "localhost", local, past);
  certs.wrong_host = Issue(ca, "wrong_host", "otherhost.example", "DNS:otherhost.example", ten_years);
  certs.unknown_ca = Issue(other, "unknown_ca", "localhost", local, ten_years);
  certs.revoked = Issue(ca, "revoked", "localhost", local, ten_years);
  certs.expired_wrong_host_unknown_ca =
      Issue(other, "expired_wrong_host_unknown_ca", "otherhost.example", "DNS:otherhost.example", past);
  certs.wrong_host_unknown_ca =
      Issue(other, "wrong_host_unknown_ca", "otherhost.example", "DNS:otherhost.example", ten_years);
  certs.client = Issue(ca, "client", "Quorvane Test Client", "DNS:client.localhost", ten_years);
  certs.unknown_ca_client =
      Issue(other, "unknown_ca_client", "Untrusted Test Client", "DNS:client.localhost", ten_years);

  // -revoke only marks the certificate in index.txt. The CRL is made from that index, so -gencrl
  // has to follow.
  Run("openssl ca -batch -config " + ca.config.string() + " -revoke " + certs.revoked.cert_file);
  const fs::path crl = root / "ca.crl.pem";
  Run("openssl ca -batch -gencrl -config " + ca.config.string() + " -out " + crl.string());
  certs.ca_with_crl_file = (root / "ca_with_crl.pem").string();
  WriteText(certs.ca_with_crl_file, ReadText(ca.cert) + ReadText(crl));
  return certs;
}

// Never deleted, so references handed out stay valid to the end of the program; only the files are
// removed.
const TestCertificates* g_certs = nullptr;

void RemoveAtExit() {
  std::error_code ec;
  if (g_certs) fs::remove_all(g_certs->dir, ec);
}

}  // namespace

void InstallInStore(const CertPair& pair, const std::string& store, const std::string& name, unsigned key_mode) {
  const fs::path dir(store);
  fs::create_directories(dir);
  fs::copy_file(pair.cert_file, dir / (name + ".pem"), fs::copy_options::overwrite_existing);
  const fs::path key = dir / (name + ".key");
  fs::copy_file(pair.key_file, key, fs::copy_options::overwrite_existing);
  // Sets exactly the bits of key_mode, whatever mode the copied file had: 0600 leaves read and
  // write for the owner alone.
  fs::permissions(key, static_cast<fs::perms>(key_mode), fs::perm_options::replace);
}

const TestCertificates& GetTestCertificates() {
  static std::once_flag once;
  // Concurrent first callers wait here until the set is complete, so g_certs is never null at the
  // return.
  std::call_once(once, [] {
    g_certs = new TestCertificates(Make());
    std::atexit(RemoveAtExit);
  });
  return *g_certs;
}

}  // namespace qvnx::testing
