#pragma once
#include <JuceHeader.h>

// TW_ASSERT_MESSAGE_THREAD() states, where a function is documented "message thread only", that
// it runs there. In builds with TW_THREAD_CHECKS (the sanitizer build that CI runs every test in,
// and debug builds) a call from any other thread prints where it happened and aborts; otherwise
// it is the framework's assertion. Without a message manager (command-line tools) there is no
// message thread, and nothing is checked.
#if TW_THREAD_CHECKS || ! defined(NDEBUG)
#define TW_ASSERT_MESSAGE_THREAD() tw::platform::checkMessageThread (__FILE__, __LINE__)
#else
#define TW_ASSERT_MESSAGE_THREAD() JUCE_ASSERT_MESSAGE_THREAD
#endif

namespace tw::platform
{
// True when no message manager exists or the calling thread is its thread.
bool onMessageThreadOrNone() noexcept;
// Aborts with file and line unless onMessageThreadOrNone().
void checkMessageThread (const char* file, int line) noexcept;
} // namespace tw::platform
