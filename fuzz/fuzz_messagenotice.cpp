// libFuzzer target: the message reader on arbitrary bytes, checking what it promises of its
// result: a failure comes with no text, a text is never longer than a notice may be, and the
// same message reads the same twice (the reader keeps nothing from one message to the next).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzzcheck.h"
#include "mail/messagenotice.h"

using Fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    Posting::NoticeRead read;
    Mail::ReadMessageNotice(message, &read);
    if (read.failed()) {
        Require(read.bytes.isEmpty(), "a failure comes with no text");
    } else {
        Require(read.bytes.size() <= Posting::kMaxNoticeBytes, "a text fits a notice");
    }
    Require(!message.empty() || (!read.failed() && read.bytes.isEmpty()),
            "an empty message is no notice");
    Posting::NoticeRead again;
    Mail::ReadMessageNotice(message, &again);
    Require(again.bytes == read.bytes && again.failure == read.failure,
            "a message reads the same twice");
    return 0;
}
