// How the bytes of a notice become text.
#pragma once

#include <QString>

#include <string_view>

namespace Posting {

/// Bytes that are valid UTF-8 are read as UTF-8; any other bytes as Windows-1252, whose five
/// undefined bytes keep their own code points (0x81 becomes U+0081). No byte is lost.
QString DecodeNoticeText(std::string_view bytes);

}  // namespace Posting
