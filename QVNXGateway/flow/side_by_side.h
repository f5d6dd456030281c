#pragma once
// Runs a number of independent jobs on a few threads at once and waits for all of them.

#include <cstddef>
#include <functional>

// Runs job(0) ... job(count - 1), each once, on up to `threads` threads at the same time (the calling
// thread is one of them; one job or one thread runs everything on the calling thread) and returns when
// every job has returned. The jobs must not throw. When a thread cannot be started, the threads that
// run take its share.
void RunSideBySide(size_t count, size_t threads, const std::function<void(size_t)>& job);
