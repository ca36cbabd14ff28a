#include "cli/signalstop_p.h"

#include <csignal>

namespace Cli {
namespace {

volatile std::sig_atomic_t g_received = 0;

using Handler = void (*)(int);
Handler g_previousInterrupt = SIG_DFL;
Handler g_previousTerminate = SIG_DFL;

extern "C" void OnStopSignal(int signal) {
    if (g_received != 0) {
        // The signal is held until this handler returns; then it ends the process as if the
        // program had never handled it.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_received = signal;
}

}  // namespace

SignalStop::SignalStop() {
    g_received = 0;
    g_previousInterrupt = std::signal(SIGINT, OnStopSignal);
    g_previousTerminate = std::signal(SIGTERM, OnStopSignal);
}

SignalStop::~SignalStop() {
    std::signal(SIGINT, g_previousInterrupt);
    std::signal(SIGTERM, g_previousTerminate);
}

bool SignalStop::requested() const {
    return g_received != 0;
}

int SignalStop::exitStatus() const {
    return 128 + int(g_received);
}

QString SignalStop::signalName() const {
    return g_received == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
}

}  // namespace Cli
