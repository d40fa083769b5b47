#pragma once
#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace tw::platform
{
// Keeps one instance per user. The first instance listens on a Unix socket in a folder only the
// user can enter ($XDG_RUNTIME_DIR, else a folder of its own under /tmp); a later instance
// connects, hands over its command line and ends.
//
// Nothing is trusted that another user could have planted: the folder must be a real folder
// owned by the user with no access for anyone else, the socket must be owned by the user, and
// both sides check the peer's user id on the connection (SO_PEERCRED). A socket that fails these
// checks is neither written to nor removed; the instance then runs on its own.
class SingleInstance
{
public:
    enum class Outcome
    {
        primary,    // no other instance: this one listens now
        handedOver, // a running instance took the command line: this process should end
        standalone  // no trustworthy way to reach or become the primary: run without it
    };

    // Called on the listener thread with the command line another instance handed over.
    using Receiver = std::function<void (const juce::String& commandLine)>;

    // The socket for the application: <runtime folder>/<appName>.socket.
    static juce::File defaultSocketFile (const juce::String& appName);

    // trustedUid is the user both ends must belong to; tests pass another one to play a stranger.
    explicit SingleInstance (const juce::File& socketFile, uid_t trustedUid);
    explicit SingleInstance (const juce::File& socketFile);
    ~SingleInstance();

    // Hands the message to a running instance or becomes the primary one (see Outcome).
    Outcome start (const juce::String& message, Receiver receiver);

    // For the primary instance of a program (one a process): SIGTERM, SIGINT and SIGHUP remove
    // the socket, as an end in order does, before they go on as they would have (an interrupt to
    // the handler installed before, so the framework's own quits in order; the others end the
    // process). Call it after start() made this the primary; false when it is not listening or the
    // handlers could not be installed.
    bool removeSocketWhenStopped();

    bool isListening() const noexcept;
    const juce::File& getSocketFile() const noexcept { return socketFile; }

    // Whether path is a folder owned by uid that no one else may enter (mode has no group/other bits).
    static bool isPrivateFolder (const juce::File& folder, uid_t uid);

private:
    class Listener;
    juce::File socketFile;
    uid_t trustedUid;
    std::unique_ptr<Listener> listener;
    bool stopsRemoveSocket = false;

    JUCE_DECLARE_NON_COPYABLE (SingleInstance)
};
} // namespace tw::platform
