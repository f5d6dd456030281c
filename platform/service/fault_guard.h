#pragma once
// Running a piece of work guarded against faults, as a structured exception handler guards it on
// Windows: a C++ exception that leaves the work, or a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL)
// raised by it in the calling thread, ends the work and is reported as a fault code instead of ending the
// process.
//
// Fault codes are the Windows exception codes the service reports: 0xC0000005 access violation (SIGSEGV,
// SIGBUS), 0xC0000094 integer division by zero (SIGFPE), 0xC000001D illegal instruction (SIGILL),
// 0xE06D7363 a C++ exception.
//
// A fatal signal is left through siglongjmp: destructors of the frames between the fault and the guard do
// not run, so what they held is lost (leaked), as after a structured exception on Windows. A fatal signal
// in a thread that runs no guarded work keeps its default handling (the process ends with a core dump).
// Guards nest; each thread has its own.

#include <cstdint>
#include <functional>

namespace qvnx::service {

constexpr uint32_t kFaultAccessViolation = 0xC0000005;
constexpr uint32_t kFaultIntegerDivideByZero = 0xC0000094;
constexpr uint32_t kFaultIllegalInstruction = 0xC000001D;
constexpr uint32_t kFaultCppException = 0xE06D7363;

// Runs `work`; returns 0 when it ended normally, otherwise the fault code.
uint32_t RunGuarded(const std::function<void()>& work);

}  // namespace qvnx::service
