#include "platform/WindowManagerEchoes.h"
#include <gtest/gtest.h>

namespace
{
using tw::platform::ConfigureNotice;

struct EchoCase
{
    const char* what;
    ConfigureNotice notice;
    bool dropped;
};

TEST (WindowManagerEchoes, OnlyTheManagersNoticeOfWhatIsKnownIsDropped)
{
    // The framework holds the window at (1, 20), 1026 x 663.
    const EchoCase cases[] = {
        { "the manager tells what is known", { 1, 20, 1026, 663, true }, true },
        { "the manager moved the window", { 5, 20, 1026, 663, true }, false },
        { "the manager moved it down", { 1, 21, 1026, 663, true }, false },
        { "the window grew wider", { 1, 20, 1027, 663, true }, false },
        { "the window became shorter", { 1, 20, 1026, 600, true }, false },
        // The server's own notices are never dropped: their place is within the manager's frame.
        { "the server's notice", { 1, 20, 1026, 663, false }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tw::platform::carriesNoNews (c.notice, 1, 20, 1026, 663), c.dropped) << c.what;
}
} // namespace
