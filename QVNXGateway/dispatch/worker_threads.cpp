#include "QVNXGateway/dispatch/worker_threads.h"

bool WorkerThreads::Start(std::function<void()> body, qvnx::sync::Thread** started) {
  // Counted before the thread runs, so the owner never sees 0 while a started thread is on its way.
  m_count.fetch_add(1);
  auto thread = qvnx::sync::Thread::Start([this, body = std::move(body)] {
    body();
    m_count.fetch_sub(1);
  });
  if (!thread) {
    m_count.fetch_sub(1);
    return false;
  }
  if (started != nullptr) *started = thread.get();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_threads.push_back(std::move(thread));
  return true;
}

void WorkerThreads::Reap(bool all) {
  std::vector<std::unique_ptr<qvnx::sync::Thread>> done;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_threads.begin(); it != m_threads.end();) {
      if (all || (*it)->Finished()) {
        done.push_back(std::move(*it));
        it = m_threads.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& thread : done) thread->Join();
}
