// The notice files that QDir leaves out of a listing. On Unix a file name is any string of
// bytes, and QDir passes over every name that is not valid UTF-8, so that a run would never see
// such a notice nor count it.
#pragma once

#include <QStringList>

namespace Posting {

/// The names of the ordinary, visible files of `folder` that end in ".plx" in any case but are
/// not valid UTF-8, each with U+FFFD for the bytes that are not; none where names are Unicode.
QStringList UndecodableNoticeNames(const QString& folder);

}  // namespace Posting
