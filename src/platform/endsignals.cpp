// SIGTERM, SIGINT and SIGHUP while a backend runs: each ends the run as a close from
// outside does, at the backend's next pump.
#include "platform/feed.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_signalled;
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = (int)(sizeof kEndSignals / sizeof kEndSignals[0]);
struct sigaction g_previous[kCount];
bool g_caught[kCount];  // the signals given our handler (and their g_previous to restore)
bool g_handling;

void onEndSignal(int) { g_signalled = 1; }

}  // namespace

void PLTcatchEndSignals() {
    if (g_handling) return;
    struct sigaction a {};
    a.sa_handler = onEndSignal;
    a.sa_flags = SA_RESTART;  // a write in progress goes on
    sigemptyset(&a.sa_mask);
    // A signal ignored when the run began stays ignored: nohup ignores SIGHUP, a shell
    // ignores SIGINT in the jobs it starts in the background.
    for (int i = 0; i < kCount; i++)
        g_caught[i] = sigaction(kEndSignals[i], nullptr, &g_previous[i]) == 0 &&
                      ((g_previous[i].sa_flags & SA_SIGINFO) || g_previous[i].sa_handler != SIG_IGN) &&
                      sigaction(kEndSignals[i], &a, nullptr) == 0;
    g_handling = true;
}

void PLTreleaseEndSignals() {
    if (!g_handling) return;
    for (int i = 0; i < kCount; i++)
        if (g_caught[i]) sigaction(kEndSignals[i], &g_previous[i], nullptr);
    g_handling = false;
    g_signalled = 0;
}

void PLTpumpEndSignals(PLTwindow w) {
    if (!g_signalled || !w) return;
    g_signalled = 0;
    PLTpostMessage(w, PLTM_CLOSE, 0, 0);
}
