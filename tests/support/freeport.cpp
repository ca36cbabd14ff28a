/*
 * Listens on port 0, so that the system picks a free port, which is released again on return.
 */
#include "support/freeport.h"

#include <QHostAddress>
#include <QTcpServer>

namespace TestSupport {

int FreePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

}  // namespace TestSupport
