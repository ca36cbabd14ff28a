// watch over a mailbox: a Maildir, an mbox or an IMAP mailbox posted as post does, then what
// arrives in it, until a signal ends the watch.
#pragma once

#include <functional>

#include "cli/commandparser_p.h"
#include "cli/postingarguments_p.h"
#include "cli/watchedstore_p.h"

namespace Cli {

/// Watches the mailbox of `choices` (not a folder of notice files) until `ended` says so: an IMAP
/// mailbox by IDLE where the server has it, else by a look every `rescanSeconds`; a Maildir or
/// an mbox by the host's change notification and a look every `rescanSeconds`. False, once the
/// reason is reported, when it cannot begin (no password for the mailbox).
bool WatchMailbox(const Invocation& invocation, const PostingChoices& choices,
                  const QString& databaseLocation, int rescanSeconds, WatchedStore& store,
                  const std::function<bool()>& ended);

}  // namespace Cli
