#include "platform/SingleInstance.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <mutex>

using tw::platform::SingleInstance;

namespace
{
// A private folder like $XDG_RUNTIME_DIR, holding the socket.
struct RuntimeFolder
{
    RuntimeFolder()
    {
        folder = tmp.get().getChildFile ("runtime");
        ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    }
    juce::File socket() const { return folder.getChildFile ("Tarnishworks.socket"); }
    tw::test::TempFolder tmp;
    juce::File folder;
};

// Collects what the primary instance receives; waits on an event, never sleeps.
struct Inbox
{
    SingleInstance::Receiver receiver()
    {
        return [this] (const juce::String& text)
        {
            {
                std::lock_guard<std::mutex> l (lock);
                messages.add (text);
            }
            arrived.signal();
        };
    }
    juce::StringArray received()
    {
        std::lock_guard<std::mutex> l (lock);
        return messages;
    }
    std::mutex lock;
    juce::StringArray messages;
    juce::WaitableEvent arrived;
};
} // namespace

TEST (SingleInstance, SecondInstanceHandsItsCommandLineToTheFirst)
{
    RuntimeFolder rt;
    Inbox inbox;
    SingleInstance first (rt.socket());
    ASSERT_EQ (first.start ("Tarnishworks/", inbox.receiver()), SingleInstance::Outcome::primary);
    EXPECT_TRUE (first.isListening());

    struct stat st
    {
    };
    ASSERT_EQ (::lstat (rt.socket().getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE (S_ISSOCK (st.st_mode));
    EXPECT_EQ (st.st_mode & 0777, 0700u);

    const juce::String line = juce::CharPointer_UTF8 ("Tarnishworks//home/u/Bilder/K\xc3\xa4tzchen \"1\".jpg");
    SingleInstance second (rt.socket());
    EXPECT_EQ (second.start (line, {}), SingleInstance::Outcome::handedOver);
    EXPECT_FALSE (second.isListening());
    ASSERT_TRUE (inbox.arrived.wait (5000));
    EXPECT_EQ (inbox.received(), juce::StringArray (line));
}

TEST (SingleInstance, LeftoverSocketOfAGoneInstanceIsReplaced)
{
    RuntimeFolder rt;
    {
        SingleInstance gone (rt.socket());
        ASSERT_EQ (gone.start ("", {}), SingleInstance::Outcome::primary);
    }
    // Leave a socket file behind with nobody listening, as a killed instance would.
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strcpy (addr.sun_path, rt.socket().getFullPathName().toRawUTF8());
    ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&addr), sizeof (addr)), 0);
    ::close (fd);
    ASSERT_TRUE (rt.socket().exists());

    // The lock file of earlier versions, left as they left it after every run.
    ASSERT_TRUE (rt.folder.getChildFile ("Tarnishworks.socket.lock").create());

    {
        Inbox inbox;
        SingleInstance next (rt.socket());
        EXPECT_EQ (next.start ("", inbox.receiver()), SingleInstance::Outcome::primary);
        SingleInstance later (rt.socket());
        EXPECT_EQ (later.start ("again", {}), SingleInstance::Outcome::handedOver);
        ASSERT_TRUE (inbox.arrived.wait (5000));
    }
    // Once the instances are gone, nothing of theirs is left in the folder.
    EXPECT_EQ (rt.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

namespace
{
constexpr uid_t stranger = 65534;

void chownPath (const juce::File& f, uid_t uid)
{
    ASSERT_EQ (::chown (f.getFullPathName().toRawUTF8(), uid, (gid_t) -1), 0) << f.getFullPathName();
}
} // namespace

TEST (SingleInstance, SocketOwnedByAnotherUserIsNotTrusted)
{
    RuntimeFolder rt;
    Inbox inbox;
    SingleInstance first (rt.socket());
    ASSERT_EQ (first.start ("", inbox.receiver()), SingleInstance::Outcome::primary);

    if (getuid() != 0)
    {
        // Without root a socket cannot be given away; play the other side instead: to a stranger
        // the user's folder is not private, so nothing is sent and nothing is taken over.
        SingleInstance second (rt.socket(), stranger);
        EXPECT_EQ (second.start ("/tmp/secret.jpg", {}), SingleInstance::Outcome::standalone);
        EXPECT_TRUE (inbox.received().isEmpty());
        return;
    }

    // The socket now belongs to another user, in a folder that is still the user's own.
    chownPath (rt.socket(), stranger);
    SingleInstance second (rt.socket());
    EXPECT_EQ (second.start ("/tmp/secret.jpg", {}), SingleInstance::Outcome::standalone);
    EXPECT_FALSE (second.isListening());
    EXPECT_TRUE (rt.socket().exists()) << "a foreign socket must not be removed";
    EXPECT_TRUE (inbox.received().isEmpty());
}

TEST (SingleInstance, ListenerRefusesAPeerOfAnotherUser)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run a listener for another user";

    // A listener that only trusts the stranger: its folder and socket are the stranger's...
    RuntimeFolder rt;
    Inbox inbox;
    chownPath (rt.folder, stranger);
    SingleInstance picky (rt.socket(), stranger);
    ASSERT_EQ (picky.start ("", inbox.receiver()), SingleInstance::Outcome::primary);

    // ...seen from this user's side, everything on disk looks right, so it connects; the
    // listener sees a peer that is not its user and neither reads nor acknowledges.
    chownPath (rt.folder, getuid());
    SingleInstance second (rt.socket());
    EXPECT_EQ (second.start ("/tmp/photo.jpg", {}), SingleInstance::Outcome::standalone);
    EXPECT_TRUE (inbox.received().isEmpty());
}

TEST (SingleInstance, FolderOthersCanEnterIsNotUsed)
{
    for (mode_t mode : { 0755, 0770, 0701 })
    {
        tw::test::TempFolder tmp;
        const auto folder = tmp.get().getChildFile ("open");
        ::mkdir (folder.getFullPathName().toRawUTF8(), mode);
        ::chmod (folder.getFullPathName().toRawUTF8(), mode);
        EXPECT_FALSE (SingleInstance::isPrivateFolder (folder, getuid())) << std::oct << mode;
        SingleInstance instance (folder.getChildFile ("Tarnishworks.socket"));
        EXPECT_EQ (instance.start ("", {}), SingleInstance::Outcome::standalone) << std::oct << mode;
        EXPECT_FALSE (folder.getChildFile ("Tarnishworks.socket").exists());
    }

    // A symbolic link to a private folder is not the private folder itself.
    tw::test::TempFolder tmp;
    const auto real = tmp.get().getChildFile ("real");
    ::mkdir (real.getFullPathName().toRawUTF8(), 0700);
    const auto link = tmp.get().getChildFile ("link");
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (SingleInstance::isPrivateFolder (real, getuid()));
    EXPECT_FALSE (SingleInstance::isPrivateFolder (link, getuid()));
}

TEST (SingleInstance, DefaultSocketLivesInTheRuntimeFolder)
{
    const char* old = std::getenv ("XDG_RUNTIME_DIR");
    const std::string saved = old != nullptr ? old : "";
    setenv ("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ (SingleInstance::defaultSocketFile ("Tarnishworks").getFullPathName(),
               "/run/user/4242/Tarnishworks.socket");
    unsetenv ("XDG_RUNTIME_DIR");
    EXPECT_EQ (SingleInstance::defaultSocketFile ("Tarnishworks").getFullPathName(),
               "/tmp/Tarnishworks-" + juce::String ((int) getuid()) + "/Tarnishworks.socket");
    if (old != nullptr)
        setenv ("XDG_RUNTIME_DIR", saved.c_str(), 1);
}
