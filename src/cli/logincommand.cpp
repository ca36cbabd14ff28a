// postsw-cli login: asks for a mailbox's password and keeps it in the desktop's keyring, where
// post finds it, so that it never stands on a command line or in a file.
#include <QTextStream>

#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

#include "cli/commands_p.h"
#include "mail/imapaddress.h"
#include "mail/keyring.h"
#include "mail/mailpassword.h"

namespace Cli {
namespace {

// One line from stdin; on a terminal with the echo off, so that nobody reads it over a shoulder.
QString ReadPassword(const Console& console, const QString& prompt) {
    // Input from a pipe gets no prompt and leaves the terminal settings alone.
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        console.err << prompt << Qt::flush;
        tcgetattr(STDIN_FILENO, &saved);
        // Changed in a copy, so that the saved settings can be put back below. Only the echo goes;
        // line editing such as backspace still works.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also drops what was typed but not yet read, so keys struck before the prompt
        // do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // c is an int so that EOF stays distinct from every byte value. A last line without a newline
    // counts as well, and input that ends at once gives an empty string.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        line += char(c);
    }
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter that ended the line was not echoed, so the cursor is still on the prompt's
        // line.
        console.err << Qt::endl;
    }
    // A line piped with a CRLF ending, "abc\r\n", gives "abc".
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return QString::fromStdString(line);
}

}  // namespace

int RunLogin(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Asks for the password of the mailbox URI (without echo "
                                        "on a terminal, one line from a pipe) and keeps it in "
                                        "the desktop's keyring, where post finds it."),
                         CommandParser::Database::NotUsed);
    parser.addArgument(QStringLiteral("URI"),
                       QStringLiteral("The mailbox: imaps://USER@HOST[:PORT]/MAILBOX."));
    if (const auto done = parser.parse()) {
        return *done;
    }
    // The address is checked in full before the password is asked for, so that nobody types one
    // for a URI that cannot be used.
    QString error;
    const auto address = Mail::ImapAddress::Parse(parser.arguments().constFirst(), &error);
    if (!address) {
        invocation.console.report(error);
        return kExitNothingDone;
    }
    if (address->user.isEmpty()) {
        invocation.console.report(
            QStringLiteral("the URI names no user: write imaps://USER@%1/...").arg(address->host));
        return kExitNothingDone;
    }
    // Both values go into one arg() call, which does not search what it has inserted: a user name
    // containing %2 is shown as it is.
    const QString password =
        ReadPassword(invocation.console,
                     QStringLiteral("Password for %1@%2: ").arg(address->user, address->host));
    // Covers a bare Enter and an input that ended at once; the keyring has not been touched yet.
    if (password.isEmpty()) {
        invocation.console.report(QStringLiteral("no password given; nothing was kept"));
        return kExitNothingDone;
    }
    if (!Mail::KeepInKeyring(Mail::KeyringKey(*address), password, &error)) {
        invocation.console.report(error);
        return kExitNothingDone;
    }
    invocation.console.out << QStringLiteral("The password of %1@%2 is in the keyring.\n")
                                  .arg(address->user, address->host)
                           << Qt::flush;
    return kExitOk;
}

}  // namespace Cli
