// A pseudo-terminal to stand as a child program's stderr, so that the program finds a terminal
// there as it would in a person's shell.
#pragma once

#include <QByteArray>
#include <QProcess>

namespace TestSupport {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    /// False when the host gave no pseudo-terminal.
    [[nodiscard]] bool isOpen() const { return master_ >= 0 && slave_ >= 0; }
    enum class Streams { Stderr, StdoutAndStderr };
    /// Makes the terminal the stderr of `process`, which is yet to be started, and its stdout
    /// as well if asked.
    void attach(QProcess& process, Streams streams) const;
    /// What the program wrote to the terminal since the last call; never waits.
    QByteArray readAvailable();

private:
    int master_ = -1;
    int slave_ = -1;
};

}  // namespace TestSupport
