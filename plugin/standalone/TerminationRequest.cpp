// Standalone program only: SIGTERM (from `kill`, a service or session manager, a test) asks the
// application to quit the way the window's close button does, so that the settings file and the
// plug-in state in it are written before the program ends. Without this the framework's program
// would simply die on the signal.
//
// The signal handler only writes one byte into a pipe (that is all it may safely do); a small
// thread waits on the pipe and hands the quit request to the message thread.

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace
{
int signalPipeWrite = -1;

constexpr char kTerminate = 't';
constexpr char kStopWatching = 's';

class TerminationRequest
{
public:
    TerminationRequest()
    {
        if (::pipe2 (fds, O_CLOEXEC) != 0)
            return;
        signalPipeWrite = fds[1];

        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction (SIGTERM, &action, nullptr) != 0)
            return;

        watcher = std::thread ([this] { watch(); });
    }

    ~TerminationRequest()
    {
        if (! watcher.joinable())
            return;
        std::signal (SIGTERM, SIG_DFL);
        send (kStopWatching);
        watcher.join();
        ::close (fds[0]);
        ::close (fds[1]);
    }

private:
    static void send (char byte) { [[maybe_unused]] const auto written = ::write (signalPipeWrite, &byte, 1); }

    static void onSignal (int)
    {
        const auto savedErrno = errno;
        send (kTerminate);
        errno = savedErrno;
    }

    void watch()
    {
        for (;;)
        {
            char byte = 0;
            const auto got = ::read (fds[0], &byte, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1 || byte == kStopWatching)
                return;

            // Before the application is up there is nobody to ask: end as the signal would have.
            if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            {
                std::signal (SIGTERM, SIG_DFL);
                std::raise (SIGTERM);
                return;
            }

            juce::MessageManager::callAsync ([] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
    }

    int fds[2] { -1, -1 };
    std::thread watcher;
};

TerminationRequest terminationRequest;
} // namespace
