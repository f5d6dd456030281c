// qvnx-mta: the transfer agent's side of the gateway store, for people and tests.
//
//   qvnx-mta drop FILE    reads an envelope description (envelope_text.h; "-" reads standard input)
//                         and puts the envelope into MTS-OUT; prints the new message id
//   qvnx-mta list FOLDER  one line per message of MTS-IN, MTS-OUT or SUBMITTED (any case): id, class,
//                         sender, recipient count, subject
//   qvnx-mta dump ID      every property, recipient and attachment of message ID (searched in all
//                         three folders; FOLDER/ID names one)
//
// The store is $QVNX_ROOT/mapi/store (QVNX_ROOT defaults to /var/lib/quorvane). Exit status: 0 done,
// 1 failure (reason on standard error), 2 bad usage.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/mapi/envelope_text.h"
#include "platform/mapi/folder_files.h"
#include "platform/base/root.h"

namespace {

using namespace qvnx::mapi;

int Usage() {
  std::cerr << "usage: qvnx-mta drop FILE | list FOLDER | dump ID\n"
               "  FOLDER: mts-in, mts-out or submitted\n";
  return 2;
}

int Fail(const std::string& why) {
  std::cerr << "qvnx-mta: " << why << "\n";
  return 1;
}

int Drop(const std::string& file) {
  std::string text;
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else if (!qvnx::base::ReadWholeFile(file, text)) {
    return Fail("cannot read " + file);
  }
  MessageData envelope;
  std::string error;
  if (!ParseEnvelopeDescription(text, envelope, error)) return Fail(file + ": " + error);
  std::string id = FolderFiles::NewMessageId();
  if (FAILED(FolderFiles(kMtsOutFolder).Save(id, envelope, false))) return Fail("cannot write the envelope");
  std::cout << id << "\n";
  return 0;
}

int List(const std::string& name) {
  std::string_view key = FindFolderKey(name);
  if (key.empty()) return Fail("no folder " + name + " (mts-in, mts-out, submitted)");
  FolderFiles folder(key);
  std::vector<std::string> ids;
  if (FAILED(folder.List(ids))) return Fail("cannot read folder " + std::string(key));
  for (const std::string& id : ids) {
    MessageData m;
    if (SUCCEEDED(folder.Load(id, m))) std::cout << ListLine(id, m) << "\n";
    else if (folder.Exists(id)) std::cout << id << "  (unreadable)\n";
  }
  return 0;
}

int Dump(const std::string& arg) {
  std::vector<std::string_view> keys = FolderKeys();
  std::string id = arg;
  if (size_t slash = arg.find('/'); slash != std::string::npos) {
    std::string_view key = FindFolderKey(std::string_view(arg).substr(0, slash));
    if (key.empty()) return Fail("no folder in " + arg);
    keys = {key};
    id = arg.substr(slash + 1);
  }
  if (!IsValidMessageId(id)) return Fail("not a message id: " + id);
  for (std::string_view key : keys) {
    MessageData m;
    HRESULT hr = FolderFiles(key).Load(id, m);
    if (hr == MAPI_E_NOT_FOUND) continue;
    if (FAILED(hr)) return Fail("message " + id + " in " + std::string(key) + " is unreadable");
    std::cout << DumpMessage(key, id, m);
    return 0;
  }
  return Fail("no message " + id);
}

}  // namespace

int main(int argc, char** argv) {
  qvnx::base::ProtectCreatedFiles();
  if (argc != 3) return Usage();
  std::string verb = argv[1], arg = argv[2];
  if (verb == "drop") return Drop(arg);
  if (verb == "list") return List(arg);
  if (verb == "dump") return Dump(arg);
  return Usage();
}
