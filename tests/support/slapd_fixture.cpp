/*
 * Runs a throwaway slapd and points the directory layer at it. Start writes a password file and a
 * configuration into a temp directory, spawns slapd, polls until a connection succeeds and then
 * loads the seed through ldapmodify. The process id is the state that Start, WaitReady and Stop
 * share: it is -1 whenever there is no child left to signal or reap. The fixture wraps this for
 * gtest: it creates the private root first, then the server, then writes the settings, and takes
 * them down in reverse.
 */
#include "tests/support/slapd_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/directory/directory.h"
#include "platform/directory/ldap_directory.h"

extern char** environ;

namespace qvnx::testing {

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(QVNX_SOURCE_ROOT) + "/tests/fixtures/ldap";

// Three random numbers of 8 hex digits each give 24 characters, with nothing that needs quoting in
// slapd.conf or in a file name.
std::string RandomSecret() {
  std::random_device rd;
  return base::Format("%08x%08x%08x", rd(), rd(), rd());
}

// Binds to port 0 so that the kernel chooses, then reads the choice back. The socket is closed
// before returning, so the port is not reserved; -1 means that no port could be had.
int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

// An ldapi URI carries the socket path where the host would be, so its slashes must be escaped:
// "/tmp/sl/ldapi" becomes "%2Ftmp%2Fsl%2Fldapi".
std::string UriPath(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '/' ? std::string("%2F") : std::string(1, c);
  return out;
}

// The sbin directories are often absent from an ordinary user's PATH, so the full path is tried
// first; the bare name leaves the search to posix_spawnp.
std::string SlapdBinary() { return fs::exists("/usr/sbin/slapd") ? "/usr/sbin/slapd" : "slapd"; }

// Runs a program with its output into `log`; returns its exit status (-1 when it could not run).
int RunTool(const std::vector<std::string>& argv, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the open of descriptor 1, so that standard error joins the log and not the test's
  // own output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return -1;
  // A tool ended by a signal has no exit status and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds slapd.conf as text. Order matters: what stands before "database mdb" is global, and what
// follows it (suffix, indexes, limits, access, overlay) belongs to that database.
std::string Config(const std::string& dir, const std::string& password, const std::string& tls_cert,
                   const std::string& tls_key) {
  std::string c;
  for (const char* schema : {"core", "cosine", "inetorgperson"}) {
    c += base::Format("include /etc/ldap/schema/%s.schema\n", schema);
  }
  c += "include " + kFixtures + "/qvnx.schema\n";
  c += "modulepath /usr/lib/ldap\nmoduleload back_mdb\nmoduleload memberof\n";
  c += "pidfile " + dir + "/slapd.pid\nargsfile " + dir + "/slapd.args\n";
  c += "rootDSE " + kFixtures + "/rootdse.ldif\n";
  c += "sizelimit unlimited\n";
  if (!tls_cert.empty()) c += "TLSCertificateFile " + tls_cert + "\nTLSCertificateKeyFile " + tls_key + "\n";
  // SASL EXTERNAL over ldapi: this process's uid/gid is the root DN (the "\\" is doubled in the file).
  c += base::Format("authz-regexp \"^gidNumber=%u\\\\+uidNumber=%u,cn=peercred,cn=external,cn=auth$\" \"%s\"\n",
                    static_cast<unsigned>(::getgid()), static_cast<unsigned>(::getuid()), kTestRootDn);
  c += "database mdb\n";
  c += base::Format("suffix \"%s\"\nrootdn \"%s\"\nrootpw %s\n", kTestDomainDn, kTestRootDn, password.c_str());
  // dbnosync skips the flush to disk at each commit, which is acceptable because the data is
  // deleted with the server. The size limit is 100 * 1024 * 1024 bytes.
  c += "directory " + dir + "/db\ndbnosync\nmaxsize 104857600\n";
  // The equality indexes the README advises for the connector's name and address look-ups.
  c += "index objectClass,legacyExchangeDN,proxyAddresses,displayName,mail,mailNickname eq\n";
  // The reader sees at most 10 entries per request: only a paged search reads more.
  c += base::Format("limits dn.exact=\"%s\" size.soft=10 size.hard=10 size.pr=10 size.prtotal=unlimited\n",
                    kTestReaderDn);
  // slapd applies the first access rule that matches, so this one must precede the general read
  // rule, or password values would be readable. "auth" lets a simple bind compare the password
  // without disclosing it.
  c += "access to attrs=userPassword by anonymous auth by * none\n";
  c += "access to * by * read\n";
  // The overlay maintains memberOf on the members when a group's member values change; refint also
  // keeps the two sides consistent when entries are renamed or deleted.
  c += "overlay memberof\nmemberof-group-oc group\nmemberof-member-ad member\n";
  c += "memberof-memberof-ad memberOf\nmemberof-refint TRUE\n";
  return c;
}

}  // namespace

// Stops slapd before removing the directory, since the running server works on the database and
// socket in it.
SlapdServer::~SlapdServer() {
  Stop();
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

std::string SlapdServer::ReadLog() const {
  std::string log;
  // A file that cannot be read gives empty text, which the checks on it refuse.
  (void)base::ReadWholeFile(dir_ + "/slapd.log", log);
  return log;
}

// A Start after Stop reuses the directory and the database in it but writes a new password and
// configuration. Each failure path fills `error` when it is not null.
bool SlapdServer::Start(bool seed, std::string* error) {
  std::string why;
  if (dir_.empty()) dir_ = MakeTempDir("sl").string();
  fs::create_directories(dir_ + "/db");
  std::string password = RandomSecret();
  root_password_file_ = dir_ + "/rootpw";
  if (!base::WriteFileAtomic(root_password_file_, password, 0600) ||
      !base::WriteFileAtomic(dir_ + "/slapd.conf", Config(dir_, password, tls_cert_, tls_key_), 0600)) {
    if (error) *error = "cannot write the slapd configuration in " + dir_;
    return false;
  }
  ldapi_uri_ = "ldapi://" + UriPath(dir_ + "/ldapi");
  // A port picked free may be taken before slapd binds it: then slapd exits and we try another.
  for (int attempt = 0; attempt < 5; ++attempt) {
    int port = FreeLoopbackPort();
    tcp_uri_ = base::Format("ldap://127.0.0.1:%d", port);
    std::string urls = ldapi_uri_ + " " + tcp_uri_ + "/";
    if (!tls_cert_.empty()) {
      ldaps_uri_ = base::Format("ldaps://127.0.0.1:%d", FreeLoopbackPort());
      urls += " " + ldaps_uri_ + "/";
    }
    // The log is truncated at each attempt, so ReadLog shows the latest slapd alone.
    std::string log = dir_ + "/slapd.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string conf = dir_ + "/slapd.conf";
    std::string binary = SlapdBinary();
    // Besides choosing the log level, -d keeps slapd in the foreground. Without it slapd would
    // detach, and pid_ would name a parent that has already exited.
    std::vector<char*> args = {binary.data(), const_cast<char*>("-f"), conf.data(), const_cast<char*>("-h"),
                               urls.data(), const_cast<char*>("-d"),
                               const_cast<char*>(log_operations_ ? "stats" : "none"), nullptr};
    int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      if (error) *error = "cannot run slapd (is the slapd package installed?)";
      return false;
    }
    if (WaitReady(&why)) {
      if (!seed) return true;
      std::string ldif;
      if (!base::ReadWholeFile(kFixtures + "/seed.ldif", ldif) || !AddLdif(ldif, &why)) {
        if (error) *error = "cannot load the seed: " + why;
        return false;
      }
      return true;
    }
    // A slapd that ran but did not answer in time is still alive and must go before the next
    // attempt; one that exited was already reaped by WaitReady, which set pid_ to -1.
    if (pid_ > 0) Stop();
  }
  if (error) *error = "slapd did not start: " + why;
  return false;
}

// Checks every 10 ms, for about 10 s, whether the child has exited and, if not, whether it accepts
// a connection. Looking for the exit first makes a failed start return at once with slapd's own
// messages.
bool SlapdServer::WaitReady(std::string* error) {
  directory::LdapSettings settings = ExternalSettings();
  settings.timeout_seconds = 2;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // With WNOHANG waitpid returns 0 while slapd runs. A match means it is now reaped, so pid_ is
    // cleared to keep Stop from signalling a process id that may be reused.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (error) *error = ReadLog();
      return false;
    }
    // The socket file merely makes an attempt worthwhile; a successful Connect is what counts as
    // ready.
    if (fs::exists(dir_ + "/ldapi")) {
      std::shared_ptr<directory::Session> session;
      if (SUCCEEDED(directory::MakeLdapProvider(settings)->Connect("", session))) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (error) *error = "no answer within 10 s; " + ReadLog();
  return false;
}

void SlapdServer::ServeTls(const std::string& cert_file, const std::string& key_file) {
  tls_cert_ = cert_file;
  tls_key_ = key_file;
}

// Does nothing without a child, so repeated calls are harmless. Waiting for the exit ensures that
// the database is closed before a restart or the removal of the directory.
void SlapdServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

bool SlapdServer::AddLdif(const std::string& ldif, std::string* error) {
  std::string file = dir_ + "/add.ldif";
  std::string log = dir_ + "/ldapmodify.log";
  if (!base::WriteFileAtomic(file, ldif, 0600)) {
    if (error) *error = "cannot write " + file;
    return false;
  }
  // -a treats records without a changetype as additions. -y takes the whole file as the password,
  // which is why Start writes it without a newline.
  int rc = RunTool({"ldapmodify", "-a", "-H", ldapi_uri_, "-x", "-D", kTestRootDn, "-y", root_password_file_,
                    "-f", file},
                   log);
  if (rc != 0) {
    std::string out;
    // A file that cannot be read gives empty text, which the checks on it refuse.
    (void)base::ReadWholeFile(log, out);
    if (error) *error = base::Format("ldapmodify exited %d: ", rc) + out;
    return false;
  }
  return true;
}

// Carries no DN or password: slapd learns the uid and gid from the socket, and the authz-regexp
// line in Config maps them to the root DN.
directory::LdapSettings SlapdServer::ExternalSettings() const {
  directory::LdapSettings s;
  s.server_uri = ldapi_uri_;
  s.bind_method = directory::BindMethod::kExternal;
  s.timeout_seconds = 10;
  return s;
}

directory::LdapSettings SlapdServer::SimpleSettings(const std::string& dn, const std::string& password) const {
  directory::LdapSettings s;
  s.server_uri = tcp_uri_;
  s.bind_method = directory::BindMethod::kSimple;
  s.bind_dn = dn;
  // A fresh file name for each call lets settings with different passwords be in use side by side;
  // the files go away with the directory.
  s.password_file = dir_ + "/bindpw-" + RandomSecret();
  // A password file that cannot be written fails the bind, which the test using the settings reports.
  (void)base::WriteFileAtomic(s.password_file, password, 0600);
  s.timeout_seconds = 10;
  return s;
}

// The root must exist before UseSettings writes the registry, and logging must be chosen before
// Start because it becomes a command-line argument.
void SlapdFixture::SetUp() {
  root_ = std::make_unique<TempRoot>();
  slapd_ = std::make_unique<SlapdServer>();
  if (LogOperations()) slapd_->LogOperations();
  std::string error;
  ASSERT_TRUE(slapd_->Start(LoadSeed(), &error)) << error;
  UseSettings(slapd_->ExternalSettings());
}

// The provider is dropped while its server still runs, and the private root goes last.
void SlapdFixture::TearDown() {
  directory::SetProvider(nullptr);
  slapd_.reset();
  root_.reset();
}

void SlapdFixture::AddEntries(const std::string& ldif) {
  std::string error;
  ASSERT_TRUE(slapd_->AddLdif(ldif, &error)) << error;
}

// A failed open and a failed read both give an empty list, so a test cannot tell a missing entry
// from a missing attribute here.
std::vector<std::string> SlapdFixture::AttributeValues(const std::string& dn, const char* attribute) {
  std::unique_ptr<directory::DirectoryObject> o;
  std::vector<directory::Value> values;
  std::vector<std::string> out;
  if (FAILED(directory::OpenObject("LDAP://" + dn, o)) || FAILED(o->GetEx(attribute, values))) return out;
  for (const directory::Value& v : values) out.push_back(v.text);
  return out;
}

// Writes first and drops the provider afterwards, so that the next one is made from the new
// settings.
void SlapdFixture::UseSettings(const directory::LdapSettings& settings) {
  ASSERT_EQ(directory::WriteLdapSettings(settings), 0u);
  directory::SetProvider(nullptr);
}

}  // namespace qvnx::testing
