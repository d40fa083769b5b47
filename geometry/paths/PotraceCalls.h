#pragma once
// The two potracelib calls that can fail, reached through a table so that tests can force their
// failures (and check that nothing leaks) without starving the whole process of memory.
#include <potracelib.h>

struct PotraceCalls
{
    potrace_param_t* (*paramDefault)() = potrace_param_default;
    potrace_state_t* (*trace) (const potrace_param_t*, const potrace_bitmap_t*) = potrace_trace;
};

// The calls of this thread: the library's own unless a ScopedPotraceCalls is alive on it.
const PotraceCalls& currentPotraceCalls() noexcept;

// Replaces this thread's calls for its lifetime; nests.
class ScopedPotraceCalls
{
public:
    explicit ScopedPotraceCalls (const PotraceCalls& calls) noexcept;
    ~ScopedPotraceCalls();
    ScopedPotraceCalls (const ScopedPotraceCalls&) = delete;
    ScopedPotraceCalls& operator= (const ScopedPotraceCalls&) = delete;

private:
    const PotraceCalls* previous;
};
