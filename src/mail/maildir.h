// A Maildir: a folder whose messages are files in cur/ and new/, each one message.
#pragma once

#include <QString>
#include <QStringList>

#include "posting/noticesource.h"

namespace Mail {

/// Whether `folder` is a Maildir: it holds the folders cur/ and new/.
bool IsMaildir(const QString& folder);

/// The folders cur/ and new/ of the Maildir `folder`, each with a separator at its end, in the
/// order that a name in both is listed in.
QStringList MaildirFolders(const QString& folder);

/// The paths of the message files in cur/ and new/ of the Maildir `folder`, in the order of
/// their file names as a folder is listed (ignoring case); hidden files are no messages.
QStringList MaildirMessages(const QString& folder);

/// Reads the message file at `path` and puts its notice into `read`. A file that is gone (a
/// mail program moved it meanwhile) reads as empty, like a notice file that is gone.
void ReadMessageFile(const QString& path, Posting::NoticeRead* read);

/// Gives the message file at `path` the S flag (`markRead`), moving it from new/ to cur/, and
/// moves it into the Maildir `moveTo` (made when missing) unless that is empty. False, with the
/// reason in `error`, when it cannot.
bool MarkMessage(const QString& path, bool markRead, const QString& moveTo, QString* error);

}  // namespace Mail
