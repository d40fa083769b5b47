#include "platform/CrashHandler.h"
#include "platform/SpecialFolders.h"
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

extern char** environ;

namespace tw::platform
{
namespace
{
constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS };
constexpr size_t maxPath = 4096;

// Everything the handler needs is prepared before a crash: nothing is allocated in the handler.
char reportFolderPath[maxPath] = {};
volatile sig_atomic_t handlingCrash = 0;

// The program that shows the notice in a window, with its arguments, ready before any crash.
constexpr int maxNoticeArguments = 8;
char noticeStorage[maxNoticeArguments][maxPath] = {};
char* noticeArgv[maxNoticeArguments + 1] = {};

// --- async-signal-safe helpers (write(2) and plain loops only) ------------------------------
void writeAll (int fd, const char* text, size_t length)
{
    while (length > 0)
    {
        const ssize_t n = ::write (fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= (size_t) n;
    }
}

void writeText (int fd, const char* text)
{
    writeAll (fd, text, std::strlen (text));
}

// Unsigned number in the given base into buf (no terminator needed by callers: returns length).
size_t formatNumber (char* buf, unsigned long long value, unsigned base)
{
    char tmp[32];
    size_t n = 0;
    do
    {
        const unsigned digit = (unsigned) (value % base);
        tmp[n++] = (char) (digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0 && n < sizeof (tmp));
    for (size_t i = 0; i < n; ++i)
        buf[i] = tmp[n - 1 - i];
    return n;
}

void writeNumber (int fd, unsigned long long value, unsigned base = 10)
{
    char buf[32];
    writeAll (fd, buf, formatNumber (buf, value, base));
}

const char* signalName (int sig)
{
    switch (sig)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGSYS:
        return "SIGSYS";
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal";
    }
}

// "<folder>/crash-<seconds>-<pid>.txt"; falls back to a numbered name if that one exists.
int openReportFile()
{
    char path[maxPath + 64];
    size_t len = std::strlen (reportFolderPath);
    if (len == 0 || len + 64 > sizeof (path))
        return -1;
    std::memcpy (path, reportFolderPath, len);
    if (path[len - 1] != '/')
        path[len++] = '/';

    struct timespec ts
    {
    };
    clock_gettime (CLOCK_REALTIME, &ts);
    const char prefix[] = "crash-";
    std::memcpy (path + len, prefix, sizeof (prefix) - 1);
    len += sizeof (prefix) - 1;
    len += formatNumber (path + len, (unsigned long long) ts.tv_sec, 10);
    path[len++] = '-';
    len += formatNumber (path + len, (unsigned long long) getpid(), 10);

    for (unsigned attempt = 0; attempt < 100; ++attempt)
    {
        size_t end = len;
        if (attempt > 0)
        {
            path[end++] = '-';
            end += formatNumber (path + end, attempt, 10);
        }
        const char suffix[] = ".txt";
        std::memcpy (path + end, suffix, sizeof (suffix));
        const int fd = ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void copyMemoryMap (int out)
{
    const int in = ::open ("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    char buf[4096];
    for (;;)
    {
        const ssize_t n = ::read (in, buf, sizeof (buf));
        if (n <= 0)
            break;
        writeAll (out, buf, (size_t) n);
    }
    ::close (in);
}

void writeReport (int fd, int sig, const siginfo_t* info)
{
    writeText (fd, "Tarnishworks crash report\nsignal: ");
    writeNumber (fd, (unsigned long long) sig);
    writeText (fd, " (");
    writeText (fd, signalName (sig));
    writeText (fd, ")\ncode: ");
    writeNumber (fd, info != nullptr ? (unsigned long long) (unsigned) info->si_code : 0);
    writeText (fd, "\naddress: 0x");
    writeNumber (fd, info != nullptr ? (unsigned long long) (uintptr_t) info->si_addr : 0, 16);
    writeText (fd, "\npid: ");
    writeNumber (fd, (unsigned long long) getpid());
    writeText (fd, "\n\nbacktrace:\n");
    void* frames[128];
    const int count = backtrace (frames, 128);
    backtrace_symbols_fd (frames, count, fd);
    writeText (fd, "\nmemory map:\n");
    copyMemoryMap (fd);
}

// The window vanishes with the process: a process of its own shows the notice to the user and
// stays after this one has ended. _Fork and execve are async-signal-safe; the child starts with
// no signal blocked (the handler's signal is blocked here and a mask survives execve).
void startNoticeProgram()
{
    if (noticeArgv[0] == nullptr)
        return;
    const pid_t child = _Fork();
    if (child != 0)
        return;
    sigset_t none;
    sigemptyset (&none);
    sigprocmask (SIG_SETMASK, &none, nullptr);
    execve (noticeArgv[0], noticeArgv, environ);
    _exit (127);
}

void onFatalSignal (int sig, siginfo_t* info, void*)
{
    // A second fault while reporting: give up at once.
    if (handlingCrash == 0)
    {
        handlingCrash = 1;
        const int fd = openReportFile();
        if (fd >= 0)
        {
            writeReport (fd, sig, info);
            ::close (fd);
        }
        writeText (STDERR_FILENO, crashNotice);
        writeText (STDERR_FILENO, "\n");
        startNoticeProgram();
    }

    // Let the default action end the process (and leave a core where the system keeps them).
    struct sigaction dfl
    {
    };
    dfl.sa_handler = SIG_DFL;
    sigemptyset (&dfl.sa_mask);
    sigaction (sig, &dfl, nullptr);
    raise (sig);
}

// The start of the line a stop signal writes (installStopNotice), ready before any signal.
char stopNoticeText[512] = {};

void onStopSignal (int sig)
{
    writeText (STDERR_FILENO, stopNoticeText);
    writeText (STDERR_FILENO, signalName (sig));
    writeText (STDERR_FILENO, " before it finished.\n");
    struct sigaction dfl
    {
    };
    dfl.sa_handler = SIG_DFL;
    sigemptyset (&dfl.sa_mask);
    sigaction (sig, &dfl, nullptr);
    raise (sig);
}
} // namespace

juce::File crashDumpFolder()
{
    return userApplicationDataFolder().getChildFile ("BrivaneCommon").getChildFile ("CrashDumps");
}

bool installCrashStackForThisThread()
{
    // Never freed: the stack must outlive every signal the thread may take. The thread keeps
    // its address so that it stays reachable rather than lost.
    static thread_local void* threadCrashStack = nullptr;
    if (threadCrashStack != nullptr)
        return true;
    const size_t size = (size_t) juce::jmax (65536L, (long) SIGSTKSZ * 4);
    void* memory = std::malloc (size);
    if (memory == nullptr)
        return false;
    stack_t ss {};
    ss.ss_sp = memory;
    ss.ss_size = size;
    ss.ss_flags = 0;
    if (sigaltstack (&ss, nullptr) != 0)
    {
        std::free (memory);
        return false;
    }
    threadCrashStack = memory;
    return true;
}

bool setCrashNoticeProgram (const juce::StringArray& argv)
{
    noticeArgv[0] = nullptr; // off while the arguments change
    if (argv.isEmpty())
        return true;
    if (argv.size() > maxNoticeArguments || ! juce::File::isAbsolutePath (argv[0]))
        return false;
    for (const auto& a : argv)
        if ((size_t) a.getNumBytesAsUTF8() + 1 > maxPath)
            return false;
    for (int i = 0; i < argv.size(); ++i)
    {
        const auto text = argv[i].toStdString();
        std::memcpy (noticeStorage[i], text.c_str(), text.size() + 1);
        noticeArgv[i + 1] = nullptr;
    }
    for (int i = argv.size() - 1; i >= 0; --i)
        noticeArgv[i] = noticeStorage[i];
    return true;
}

bool installCrashHandler (const juce::File& reportFolder)
{
    const auto path = reportFolder.getFullPathName().toStdString();
    if (path.size() + 1 > maxPath)
        return false;
    std::memcpy (reportFolderPath, path.c_str(), path.size() + 1);

    // backtrace() loads its unwinder lazily, which allocates; do it now rather than in a crash.
    void* warmUp[2];
    backtrace (warmUp, 2);

    static bool stackInstalled = false;
    if (! stackInstalled)
        stackInstalled = installCrashStackForThisThread();

    struct sigaction sa
    {
    };
    sa.sa_sigaction = onFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&sa.sa_mask);
    bool ok = true;
    for (int sig : fatalSignals)
        ok = sigaction (sig, &sa, nullptr) == 0 && ok;
    return ok;
}

bool installStopNotice (const juce::String& lineStart)
{
    const auto text = lineStart.toStdString();
    if (text.size() + 1 > sizeof (stopNoticeText))
        return false;
    std::memcpy (stopNoticeText, text.c_str(), text.size() + 1);

    struct sigaction sa
    {
    };
    sa.sa_handler = onStopSignal;
    sigemptyset (&sa.sa_mask);
    bool ok = true;
    for (int sig : { SIGTERM, SIGINT, SIGHUP })
        ok = sigaction (sig, &sa, nullptr) == 0 && ok;
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    return sigaction (SIGPIPE, &ignore, nullptr) == 0 && ok;
}

namespace
{
bool maskStopSignals (int how)
{
    sigset_t set;
    sigemptyset (&set);
    for (int sig : { SIGTERM, SIGINT, SIGHUP })
        sigaddset (&set, sig);
    return pthread_sigmask (how, &set, nullptr) == 0;
}
} // namespace

bool holdStopSignals()
{
    return maskStopSignals (SIG_BLOCK);
}

bool releaseStopSignals()
{
    return maskStopSignals (SIG_UNBLOCK);
}
} // namespace tw::platform
