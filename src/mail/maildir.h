// A Maildir: a folder whose messages are files in cur/ and new/, each one message.
#pragma once

#include <QString>
#include <QStringList>

#include "posting/noticefile_p.h"

namespace Mail {

/// Whether `folder` is a Maildir: it holds the folders cur/ and new/.
bool IsMaildir(const QString& folder);

/// The paths of the message files in cur/ and new/ of the Maildir `folder`, in the order of
/// their file names as a folder is listed (ignoring case); hidden files are no messages.
QStringList MaildirMessages(const QString& folder);

/// Reads the message file at `path` and puts its notice into `read`. A file that is gone (a
/// mail program moved it meanwhile) reads as empty, like a notice file that is gone.
void ReadMessageFile(const QString& path, Posting::NoticeRead* read);

}  // namespace Mail
