/*
 * Starts a program as a child process and lets a caller collect its exit code later. Each
 * successful start marks the pid as running in a table shared under one mutex, then leaves a
 * detached thread to reap the child, store its code and wake waiters. Waiting blocks on that table
 * rather than on the child, and takes the code out, so a second wait for the same pid gives -1.
 */
#include "platform/ProcessLaunch.h"
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tw::platform
{
namespace
{
// Exit codes of reaped processes, kept until asked for (or for the life of the process).
struct Reaped
{
    std::mutex lock;
    std::condition_variable changed;
    std::map<int, int> exitCodes; // pid -> code
    std::map<int, bool> running;  // pid -> still being watched
};

Reaped& reaped()
{
    static Reaped r;
    return r;
}
} // namespace

int startProcess (const juce::File& executable, const juce::StringArray& arguments)
{
    const auto path = executable.getFullPathName().toStdString();
    struct stat info
    {
    };
    // A folder can pass the X_OK test too, so the regular-file check is what rejects it.
    if (path.empty() || ::stat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode) ||
        ::access (path.c_str(), X_OK) != 0)
        return -1;

    std::vector<std::string> storage;
    storage.push_back (path);
    for (const auto& a : arguments)
        storage.push_back (a.toStdString());
    // These pointers reach into storage's strings, so storage must be complete first: a later
    // push_back could move them.
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child reads end-of-file on its standard input; its output and error streams stay
    // inherited.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    // Its own session, so that a program it leaves running is not tied to this process's terminal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    auto& r = reaped();
    std::unique_lock<std::mutex> hold (r.lock); // the watcher must not record before we know the pid
    const int result = ::posix_spawn (&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
        return -1;
    r.running[(int) pid] = true;
    hold.unlock();

    std::thread (
        [pid]
        {
            int status = 0;
            pid_t done;
            do
                done = ::waitpid (pid, &status, 0);
            while (done < 0 && errno == EINTR);
            auto& rr = reaped();
            std::lock_guard<std::mutex> g (rr.lock);
            // A program that exits with 3 records 3; one killed by a signal records -1.
            rr.exitCodes[(int) pid] = (done == pid && WIFEXITED (status)) ? WEXITSTATUS (status) : -1;
            rr.running.erase ((int) pid);
            rr.changed.notify_all();
        })
        .detach();
    return (int) pid;
}

int waitForProcessExit (int processId)
{
    auto& r = reaped();
    std::unique_lock<std::mutex> hold (r.lock);
    if (r.running.count (processId) == 0 && r.exitCodes.count (processId) == 0)
        return -1;
    // The code is stored before the running mark goes, under the same lock, so it is there on
    // waking.
    r.changed.wait (hold, [&] { return r.running.count (processId) == 0; });
    const auto it = r.exitCodes.find (processId);
    const int code = it != r.exitCodes.end() ? it->second : -1;
    if (it != r.exitCodes.end())
        r.exitCodes.erase (it);
    return code;
}
} // namespace tw::platform
