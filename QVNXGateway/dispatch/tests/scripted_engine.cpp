/*
 * Test engines that act out a script per access entry in place of real delivery. Constructing
 * ScriptedEngines puts makers into the engine factory; each engine they build records the pages
 * queued on it, waits at its entry's gate when sending and stores a status into its pages. Engines
 * on several worker threads share the owner's scripts, gates and records under one mutex, while
 * atomics count the engines alive and the sends held or under way. Engines keep a reference to the
 * owner, so it must outlive them.
 */
#include "QVNXGateway/dispatch/tests/scripted_engine.h"

#include "QVNXGateway/dispatch/engine_factory.h"

namespace {

class ScriptedPageEngine : public PageEngine {
 public:
  ScriptedPageEngine(ScriptedEngines& owner, std::string entry) : m_owner(owner), m_entry(std::move(entry)) {
    m_owner.m_alive.fetch_add(1);
    m_owner.Record(m_owner.built, m_entry);
  }
  ~ScriptedPageEngine() override { m_owner.m_alive.fetch_sub(1); }

  void QueueNumeric(QueuedPage page) override { Queue(std::move(page)); }
  void QueueAlphaWithBreaks(QueuedPage page, PageLimits) override { Queue(std::move(page)); }
  int SendAlpha(int fallbackLeft) override {
    m_owner.m_sending.fetch_add(1);
    m_owner.WaitOpen(m_entry);
    m_owner.m_sending.fetch_sub(1);
    // Read after the gate opens, so a script set while the call was held still decides its
    // outcome.
    EntryScript s = m_owner.ScriptFor(m_entry);
    for (const QueuedPage& page : m_pages) {
      if (!s.reachable) {
        // The status is left alone while another entry remains, so the page can still be passed
        // on; with fallbackLeft 0 it fails here.
        if (!fallbackLeft) page.Status->store(kPageFailed);
      } else {
        m_owner.Deliver(m_entry, page);
      }
    }
    m_pages.clear();
    // One receipt per send, not per page, and whether or not the entry was reachable.
    if (s.mailsReceipt && m_claims != nullptr && m_mail) {
      m_mail("Bob", "A/" + m_entry + "/1234", "ann@example.com", "Text Message Delivery Receipt",
             "Your message has been received by Bob.");
    }
    return s.reachable;
  }
  void SetClaimCheckList(ClaimCheckList* claims) override { m_claims = claims; }
  void SetMailSubmitter(MailSubmitter submit) override { m_mail = std::move(submit); }
  int OpenConnection() override { return 1; }
  int QueryClaim(const std::string&, const std::string&, int& delivered, int& replied,
                 std::string& replyText) override {
    EntryScript s = m_owner.ScriptFor(m_entry);
    delivered = s.delivered;
    replied = s.replied;
    replyText = s.replyText;
    return 1;
  }

 private:
  void Queue(QueuedPage page) {
    // Built before the move below empties the page: entry "SNPP:s1:444", PIN 1234 and text "Hi"
    // give "SNPP:s1:444|1234|Hi".
    m_owner.Record(m_owner.queued, m_entry + "|" + page.Pin + "|" + page.Text);
    m_pages.push_back(std::move(page));
  }
  ScriptedEngines& m_owner;
  std::string m_entry;
  std::vector<QueuedPage> m_pages;
  ClaimCheckList* m_claims = nullptr;
  MailSubmitter m_mail;
};

class ScriptedModemEngine : public ModemPageEngine {
 public:
  ScriptedModemEngine(ScriptedEngines& owner, std::string port) : m_owner(owner), m_port(std::move(port)) {
    m_owner.m_alive.fetch_add(1);
    m_owner.Record(m_owner.built, m_port);
  }
  ~ScriptedModemEngine() override { m_owner.m_alive.fetch_sub(1); }
  void QueueAlphaWithBreaks(QueuedPage page, PageLimits) override {
    m_owner.Record(m_owner.queued, m_port + "|" + page.Pin + "|" + page.Text);
    m_pages.push_back(std::move(page));
  }
  // The page goes out at once; a held port then keeps the call on the line.
  void SendNumeric(QueuedPage page) override {
    m_owner.Record(m_owner.queued, m_port + "|" + page.Pin + "|" + page.Text);
    // Other workers can see the final status from here on, although this call has yet to wait at
    // the gate and return.
    m_owner.Deliver(m_port, page);
    m_owner.m_sending.fetch_add(1);
    m_owner.WaitOpen(m_port);
    m_owner.m_sending.fetch_sub(1);
  }
  void SendAlpha() override {
    m_owner.m_sending.fetch_add(1);
    m_owner.WaitOpen(m_port);
    m_owner.m_sending.fetch_sub(1);
    // Unlike a numeric page, these get their status only after the gate opens.
    for (const QueuedPage& page : m_pages) m_owner.Deliver(m_port, page);
  }

 private:
  ScriptedEngines& m_owner;
  std::string m_port;
  std::vector<QueuedPage> m_pages;
};

}  // namespace

ScriptedEngines::ScriptedEngines() {
  for (EngineProtocol p : {EngineProtocol::kSnpp, EngineProtocol::kWctp, EngineProtocol::kSmtp, EngineProtocol::kSmpp}) {
    SetEngineMaker(p, [this](const std::string& entry, int32_t, MessageLog*) {
      return std::make_unique<ScriptedPageEngine>(*this, entry);
    });
  }
  // Modem engines look up scripts and gates by port name, such as "COM1:", not by the access
  // entry.
  SetModemEngineMaker([this](const ModemEngineArgs& args) {
    return std::make_unique<ScriptedModemEngine>(*this, args.PortName);
  });
}

ScriptedEngines::~ScriptedEngines() {
  // Wakes held workers but does not wait for them to end, so they must be finished before the
  // members are destroyed.
  OpenAll();
  for (EngineProtocol p : {EngineProtocol::kSnpp, EngineProtocol::kWctp, EngineProtocol::kSmtp, EngineProtocol::kSmpp}) {
    SetEngineMaker(p, nullptr);
  }
  SetModemEngineMaker(nullptr);
}

void ScriptedEngines::Set(const std::string& entry, EntryScript script) {
  std::lock_guard<std::mutex> lock(mu);
  scripts[entry] = std::move(script);
}

void ScriptedEngines::Open(const std::string& entry) {
  std::lock_guard<std::mutex> lock(mu);
  open[entry] = true;
  cv.notify_all();
}

void ScriptedEngines::OpenAll() {
  std::lock_guard<std::mutex> lock(mu);
  allOpen = true;
  cv.notify_all();
}

std::vector<std::string> ScriptedEngines::Built() const {
  std::lock_guard<std::mutex> lock(mu);
  return built;
}

std::vector<std::string> ScriptedEngines::Queued() const {
  std::lock_guard<std::mutex> lock(mu);
  return queued;
}

EntryScript ScriptedEngines::ScriptFor(const std::string& entry) {
  std::lock_guard<std::mutex> lock(mu);
  auto it = scripts.find(entry);
  // A copy, so callers can use it without the lock; an entry with no script gets the defaults.
  return it != scripts.end() ? it->second : EntryScript{};
}

void ScriptedEngines::Deliver(const std::string& entry, const QueuedPage& page) {
  const EntryScript s = ScriptFor(entry);
  auto byPin = s.statusByPin.find(page.Pin);
  const int32_t status = byPin != s.statusByPin.end() ? byPin->second : s.pageStatus;
  // Counted before the status is stored, since another worker may treat the page as finished as
  // soon as it reads that status.
  if (status == kPageSent && page.Counter != nullptr) ++*page.Counter;
  page.Status->store(status);
}

void ScriptedEngines::Record(std::vector<std::string>& list, std::string text) {
  // The mutex is not recursive, so callers must not hold it already.
  std::lock_guard<std::mutex> lock(mu);
  list.push_back(std::move(text));
}

void ScriptedEngines::WaitOpen(const std::string& entry) {
  std::unique_lock<std::mutex> lock(mu);
  auto it = scripts.find(entry);
  // The held flag is looked at once, on arrival: clearing it later with Set frees no waiter, only
  // Open or OpenAll does.
  if (it == scripts.end() || !it->second.held) return;
  cv.wait(lock, [&] { return allOpen || open[entry]; });
}
