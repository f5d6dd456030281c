#pragma once
// The service window as an event loop: a queue of window messages owned by one thread, which runs the
// loop and hands each message to the window procedure; other threads post to it. There is no window on
// screen; the messages keep their Windows numbers so that the window procedure reads as the service's.
//
// Thread-safety: Post may be called from any thread; Run and Pump only on the thread that made the loop
// (it is that thread's loop for PumpMessages while it lives).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_QUERYOPEN = 0x0013;

class MessageLoop {
 public:
  using WindowProcedure = std::function<intptr_t(MessageLoop& window, uint32_t message)>;

  MessageLoop(std::string title, WindowProcedure procedure);
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  const std::string& title() const { return title_; }

  // Queues `message` (PostMessage); WM_QUIT ends Run once the messages before it were handled.
  void Post(uint32_t message);
  // PostQuitMessage.
  void PostQuit() { Post(WM_QUIT); }

  // The message loop: dispatches messages until WM_QUIT.
  void Run();
  // Dispatches the messages that arrive within `ms` milliseconds of the clock, then returns. A WM_QUIT
  // met here is kept for Run.
  void Pump(uint32_t ms);

  // The calling thread's loop, or nullptr.
  static MessageLoop* Current();

 private:
  // Takes the next message within `ms` (false on time-out); WM_QUIT stays queued when `keep_quit`.
  bool Take(uint32_t ms, bool keep_quit, uint32_t& message);

  const std::string title_;
  WindowProcedure procedure_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<uint32_t> queue_;
};
