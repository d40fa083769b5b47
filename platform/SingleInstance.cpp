/*
 * Settles at start whether this process serves its user or passes its message to one that already
 * does. start() checks the folder, locks it and tries to connect; a listener that answers gets the
 * message as a four-byte length and UTF-8 text, and confirms it with one byte. With no listener,
 * the process binds the socket itself, and a thread then serves one client after another and calls
 * the receiver. The socket's name is removed by the destructor or by the stop handler, and a
 * process-wide flag tells the destructor whether the handler was first.
 */
#include "platform/SingleInstance.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw::platform
{
namespace
{
// The socket of the primary instance, ready before a stop signal comes: the handler only unlinks.
char stoppingSocketPath[sizeof (sockaddr_un::sun_path)] = {};
// Nonzero while the path above names a socket the handler has still to remove. Its type is one
// that a signal handler and normal code may share.
volatile sig_atomic_t stoppingSocketListens = 0;
// The SIGINT action that removeSocketWhenStopped() replaced; the handler passes interrupts on to
// it.
struct sigaction interruptBefore
{
};

void removeSocketOnStop (int sig)
{
    if (stoppingSocketListens != 0)
    {
        // Cleared along with the unlink, so that a later signal leaves the name alone and the
        // destructor can tell that it is gone.
        stoppingSocketListens = 0;
        ::unlink (stoppingSocketPath);
    }
    // An interrupt goes on to what handled it before (the framework's, which quits the program in
    // order); anything else ends the program as it would have.
    if (sig == SIGINT && (interruptBefore.sa_flags & SA_SIGINFO) == 0 && interruptBefore.sa_handler != SIG_DFL &&
        interruptBefore.sa_handler != SIG_IGN && interruptBefore.sa_handler != nullptr)
    {
        interruptBefore.sa_handler (sig);
        return;
    }
    // The signal is blocked while its handler runs, so raise() leaves it pending; the default
    // action takes it once the handler returns, and the process ends by that signal.
    struct sigaction dfl
    {
    };
    dfl.sa_handler = SIG_DFL;
    sigemptyset (&dfl.sa_mask);
    ::sigaction (sig, &dfl, nullptr);
    ::raise (sig);
}

// The sender cuts its text to this many bytes; the listener refuses a larger length before it
// allocates.
constexpr juce::uint32 maxMessageBytes = 64 * 1024;
// Limits each single wait, not a whole message: every part that gets through starts it anew.
constexpr int ioTimeoutMs = 3000;
constexpr char ackByte = 'K';

bool fillAddress (const juce::File& file, sockaddr_un& addr)
{
    const auto path = file.getFullPathName().toStdString();
    std::memset (&addr, 0, sizeof (addr));
    addr.sun_family = AF_UNIX;
    // The terminating zero must fit too: of Linux's 108 bytes, a path may use 107.
    if (path.size() + 1 > sizeof (addr.sun_path))
        return false;
    std::memcpy (addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The user id comes from the kernel, not from anything the peer sends. A failed query counts as a
// stranger.
bool peerIs (int fd, uid_t uid)
{
    ucred cred {};
    socklen_t len = sizeof (cred);
    return getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == uid;
}

bool waitFor (int fd, short events, int timeoutMs)
{
    pollfd p { fd, events, 0 };
    int r;
    do
        r = ::poll (&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    // A timeout gives r == 0; a hang-up without the wanted event fails as well.
    return r > 0 && (p.revents & events) != 0;
}

bool sendAll (int fd, const void* data, size_t size)
{
    auto* p = static_cast<const char*> (data);
    while (size > 0)
    {
        if (! waitFor (fd, POLLOUT, ioTimeoutMs))
            return false;
        // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE, which would
        // end the process. A call may take only part of the data, so the loop moves on by n.
        const ssize_t n = ::send (fd, p, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        p += n;
        size -= (size_t) n;
    }
    return true;
}

bool receiveAll (int fd, void* data, size_t size)
{
    auto* p = static_cast<char*> (data);
    while (size > 0)
    {
        if (! waitFor (fd, POLLIN, ioTimeoutMs))
            return false;
        // Zero means that the peer closed before all the bytes came, which is a failure like any
        // error.
        const ssize_t n = ::recv (fd, p, size, 0);
        if (n <= 0)
            return false;
        p += n;
        size -= (size_t) n;
    }
    return true;
}

// Exclusive lock on the socket's folder for the connect-or-listen decision, so that two instances
// started at the same moment cannot both become primary. The folder is the lock: a lock file of
// its own would stay behind after every run, and one removed after use could be locked by two
// processes at once (one holding the removed file, the other a new one).
struct ScopedStartLock
{
    explicit ScopedStartLock (const juce::File& socketFile)
    {
        const auto folder = socketFile.getParentDirectory().getFullPathName();
        fd = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0)
            ::flock (fd, LOCK_EX);
        // Earlier versions locked a file beside the socket, which no one uses any more.
        ::unlink ((socketFile.getFullPathName() + ".lock").toRawUTF8());
    }
    ~ScopedStartLock()
    {
        if (fd >= 0)
            ::close (fd); // releases the lock
    }
    int fd = -1;
};

enum class Reach
{
    noListener,
    handedOver,
    untrusted
};

// Only noListener lets the caller replace the socket, so it is returned just for a missing name or
// a refused connection. Every doubtful case is untrusted.
Reach handOver (const juce::File& socketFile, uid_t uid, const juce::String& message)
{
    struct stat st
    {
    };
    if (::lstat (socketFile.getFullPathName().toRawUTF8(), &st) != 0)
        return Reach::noListener;
    // lstat does not follow links, so a symbolic link fails the socket test even if it points to a
    // socket.
    if (! S_ISSOCK (st.st_mode) || st.st_uid != uid)
        return Reach::untrusted;

    sockaddr_un addr;
    if (! fillAddress (socketFile, addr))
        return Reach::untrusted;
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Reach::untrusted;

    Reach result = Reach::untrusted;
    if (::connect (fd, reinterpret_cast<sockaddr*> (&addr), sizeof (addr)) != 0)
    {
        // Left behind by an instance that is gone.
        if (errno == ECONNREFUSED || errno == ENOENT)
            result = Reach::noListener;
    }
    else if (peerIs (fd, uid))
    {
        const auto utf8 = message.toStdString();
        // The length travels in little-endian order: "abc" goes out as 03 00 00 00 and then three
        // bytes.
        const juce::uint32 size = (juce::uint32) juce::jmin<size_t> (utf8.size(), maxMessageBytes);
        const juce::uint32 header = juce::ByteOrder::swapIfBigEndian (size);
        char ack = 0;
        if (sendAll (fd, &header, sizeof (header)) && sendAll (fd, utf8.data(), size) && receiveAll (fd, &ack, 1) &&
            ack == ackByte)
            result = Reach::handedOver;
    }
    ::close (fd);
    return result;
}
} // namespace

//==============================================================================
class SingleInstance::Listener : private juce::Thread
{
public:
    Listener (int socketFd, uid_t uid, Receiver r)
        : juce::Thread ("single instance")
        , fd (socketFd)
        , trustedUid (uid)
        , receiver (std::move (r))
    {
        // Made before the thread starts, because run() reads it. Without a pipe both ends stay -1,
        // and run() polls in short intervals instead.
        if (::pipe2 (wake, O_CLOEXEC) != 0)
            wake[0] = wake[1] = -1;
        startThread();
    }

    ~Listener() override
    {
        signalThreadShouldExit();
        if (wake[1] >= 0)
        {
            const char byte = 0;
            [[maybe_unused]] auto n = ::write (wake[1], &byte, 1);
        }
        // Waits without limit, so the descriptors below are closed only after the thread has
        // stopped using them.
        stopThread (-1);
        ::close (fd);
        for (int p : wake)
            if (p >= 0)
                ::close (p);
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            // Waits for a client or for the wake-up pipe written by the destructor.
            pollfd p[2] = { { fd, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
            // With the pipe it sleeps until something happens; without it, it wakes every 100 ms
            // to look at the exit flag.
            const int r = ::poll (p, wake[0] >= 0 ? 2 : 1, wake[0] >= 0 ? -1 : 100);
            if (r <= 0 || (p[0].revents & POLLIN) == 0)
                continue;
            const int client = ::accept4 (fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            serve (client);
            ::close (client);
        }
    }

    void serve (int client)
    {
        if (! peerIs (client, trustedUid))
            return;
        juce::uint32 header = 0;
        if (! receiveAll (client, &header, sizeof (header)))
            return;
        const auto size = juce::ByteOrder::swapIfBigEndian (header);
        if (size > maxMessageBytes)
            return;
        // One zeroed byte more than the text keeps it terminated; an empty message skips the read
        // and still reaches the receiver.
        juce::HeapBlock<char> text (size + 1, true);
        if (size > 0 && ! receiveAll (client, text.get(), size))
            return;
        // Sent before the receiver runs, so the other process can end without waiting for the
        // work. It confirms arrival, not the outcome.
        sendAll (client, &ackByte, 1);
        if (receiver)
            receiver (juce::String::fromUTF8 (text.get(), (int) size));
    }

    int fd;
    int wake[2] = { -1, -1 };
    uid_t trustedUid;
    Receiver receiver;
};

//==============================================================================
juce::File SingleInstance::defaultSocketFile (const juce::String& appName)
{
    // Without an absolute XDG_RUNTIME_DIR, the name "demo" and user id 1000 give
    // /tmp/demo-1000/demo.socket.
    juce::File folder;
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
        runtime != nullptr && juce::File::isAbsolutePath (runtime))
        folder = juce::File (juce::String::fromUTF8 (runtime));
    else
        folder = juce::File ("/tmp").getChildFile (appName + "-" + juce::String ((juce::int64) getuid()));
    return folder.getChildFile (appName + ".socket");
}

bool SingleInstance::isPrivateFolder (const juce::File& folder, uid_t uid)
{
    struct stat st
    {
    };
    if (::lstat (folder.getFullPathName().toRawUTF8(), &st) != 0)
        return false;
    // Mode 0700 passes; 0750 leaves 050 after the mask and fails. A link to a folder fails too, as
    // lstat looks at the link itself.
    return S_ISDIR (st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

SingleInstance::SingleInstance (const juce::File& file, uid_t uid)
    : socketFile (file)
    , trustedUid (uid)
{
}
SingleInstance::SingleInstance (const juce::File& file)
    : SingleInstance (file, getuid())
{
}
SingleInstance::~SingleInstance()
{
    if (listener != nullptr)
    {
        // Ends the thread and closes the socket first, so no client is being served when the name
        // goes.
        listener.reset();
        // Not when a stop signal removed it already: the name may be another instance's by now.
        const bool removedOnStop = stopsRemoveSocket && stoppingSocketListens == 0;
        if (stopsRemoveSocket)
            stoppingSocketListens = 0;
        if (! removedOnStop)
            ::unlink (socketFile.getFullPathName().toRawUTF8());
    }
}

bool SingleInstance::removeSocketWhenStopped()
{
    if (listener == nullptr)
        return false;
    const auto path = socketFile.getFullPathName().toStdString();
    if (path.size() + 1 > sizeof (stoppingSocketPath))
        return false;
    // Zero while the path is copied, so that a signal arriving in between cannot make an installed
    // handler unlink a half-written name.
    stoppingSocketListens = 0;
    std::memcpy (stoppingSocketPath, path.c_str(), path.size() + 1);
    stoppingSocketListens = 1;
    stopsRemoveSocket = true;

    struct sigaction sa
    {
    };
    sa.sa_handler = removeSocketOnStop;
    sigemptyset (&sa.sa_mask);
    bool ok = ::sigaction (SIGINT, &sa, &interruptBefore) == 0;
    for (int sig : { SIGTERM, SIGHUP })
        ok = ::sigaction (sig, &sa, nullptr) == 0 && ok;
    return ok;
}

bool SingleInstance::isListening() const noexcept
{
    return listener != nullptr;
}

SingleInstance::Outcome SingleInstance::start (const juce::String& message, Receiver receiver)
{
    const auto folder = socketFile.getParentDirectory();
    // Makes the last level only. The result is not looked at here because the check below judges
    // whatever folder is there.
    if (! folder.exists())
        ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    if (! isPrivateFolder (folder, trustedUid))
        return Outcome::standalone;

    // Held until start() returns, so it covers bind and listen: a second instance waits here and
    // then finds the first one listening.
    ScopedStartLock lock (socketFile);
    switch (handOver (socketFile, trustedUid, message))
    {
    case Reach::handedOver:
        return Outcome::handedOver;
    case Reach::untrusted:
        return Outcome::standalone;
    case Reach::noListener:
        break;
    }

    // Reached only after noListener. The old name has to go, since bind() fails on a path that
    // exists.
    const auto path = socketFile.getFullPathName();
    ::unlink (path.toRawUTF8()); // a stale socket of our own
    sockaddr_un addr;
    if (! fillAddress (socketFile, addr))
        return Outcome::standalone;
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Outcome::standalone;
    if (::bind (fd, reinterpret_cast<sockaddr*> (&addr), sizeof (addr)) != 0 || ::chmod (path.toRawUTF8(), 0700) != 0 ||
        ::listen (fd, 8) != 0)
    {
        ::close (fd);
        return Outcome::standalone;
    }
    // The listener owns the descriptor from here on and closes it in its destructor.
    listener = std::make_unique<Listener> (fd, trustedUid, std::move (receiver));
    return Outcome::primary;
}
} // namespace tw::platform
