// A notice that came as a mail message: the MIME structure taken apart by GMime, and the text of
// the part that holds the notice, which is then read exactly as a notice file's content.
#pragma once

#include <string_view>

#include "posting/noticesource.h"

namespace Mail {

/// A message with a notice is short, but it may carry attachments; past this a message file is
/// read no further, so that a stray huge one cannot take the memory.
inline constexpr qint64 kMaxMessageBytes = 64 * 1024 * 1024;

/// Puts into `read` the decoded text of the part of `message` (a whole RFC 5322 message) that
/// holds the notice: the first text/plain part with the notice header, looked for among the
/// message's own parts in order and then inside the messages attached to it; with no such part,
/// the first text/plain part. Its declared charset is turned into UTF-8 (UTF-8, US-ASCII and an
/// unknown charset are left as they are, for the notice reader's own rule). A message with no
/// plain-text part, or whose text is longer than a notice may be, is a failure.
void ReadMessageNotice(std::string_view message, Posting::NoticeRead* read);

}  // namespace Mail
