// How the bytes of a notice become text.
#pragma once

#include <QString>

#include <string_view>

namespace Posting {

/// Whether every byte is below 0x80: such bytes are the same text in every encoding a notice
/// comes in.
bool IsAscii(std::string_view bytes);

/// Bytes that are valid UTF-8 are read as UTF-8; any other bytes as Windows-1252, whose five
/// undefined bytes keep their own code points (0x81 becomes U+0081). No byte is lost.
QString DecodeNoticeText(std::string_view bytes);

}  // namespace Posting
