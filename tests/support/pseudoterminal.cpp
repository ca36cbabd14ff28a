/*
 * Opens both ends of a pseudo-terminal, gives the slave end to a child program and reads what it
 * writes from the master end.
 */
#include "support/pseudoterminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace TestSupport {

PseudoTerminal::PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        return;
    }
    const char* name = ptsname(master_);
    if (name != nullptr) {
        // Held open here as well, so that reading stays possible after the program has ended.
        slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    // Without O_NONBLOCK, readAvailable() would hang once the waiting text was read.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
    for (const int fd : {slave_, master_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void PseudoTerminal::attach(QProcess& process, Streams streams) const {
    const int slave = slave_;
    // Runs in the child just before the program is loaded. dup2() makes copies without the
    // close-on-exec flag, so they survive that step while the originals close.
    process.setChildProcessModifier([slave, streams] {
        dup2(slave, STDERR_FILENO);
        if (streams == Streams::StdoutAndStderr) {
            dup2(slave, STDOUT_FILENO);
        }
    });
}

QByteArray PseudoTerminal::readAvailable() {
    QByteArray text;
    char buffer[4096];
    ssize_t got = 0;
    // Ends when read() gives -1 for "nothing waiting".
    while ((got = read(master_, buffer, sizeof buffer)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

}  // namespace TestSupport
