/*
 * Turns end-of-session signals into an ordinary close on the window's thread. The signal handler
 * writes into a non-blocking pipe, a notifier on the read end wakes the event loop, and its slot
 * closes the window and quits. The pipe is made before the handlers are installed, because the
 * handler writes to it without checking.
 */
#include "ui/SessionEnd.h"

#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

std::array<int, 2> g_signalPipe = {-1, -1};

// Runs at an arbitrary point of the program, so it keeps to write(), which is async-signal-safe.
// Restoring errno hides the call from the code it interrupted.
extern "C" void onEndSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up: nothing is lost.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

void closeAndQuit(QWidget& window)
{
    window.close();
    // Also out of a message box's or dialog's own loop.
    QCoreApplication::quit();
}

} // namespace

void closeAtSessionEnd(MainWindow& window)
{
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        std::array<char, 16> drained{};
        // Empties the pipe, since leftover bytes would fire the notifier again; being
        // non-blocking, the last read fails instead of waiting.
        while (::read(g_signalPipe[0], drained.data(), drained.size()) > 0) {}
        closeAndQuit(window);
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);

    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(application, &QGuiApplication::commitDataRequest, &window,
            [&window](QSessionManager&) { window.saveSettings(); });
    }
}

} // namespace ui
