/*
 * Times a minimal load of notices into the Customer table. RunLimit opens the database and
 * prepares the insert before the clock starts, then takes the sorted names one by one: read the
 * file, find the body behind the header's colon, write it to the work file and bind its fields by
 * line position. The body and the field values are views into one read buffer, so they hold only
 * until the next file is read. Commits fall inside the time; closing the database does not.
 */
#include "limitrun.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Bench {
namespace {

constexpr int kRowsPerTransaction = 500;
constexpr size_t kMaxNoticeBytes = 32767;
constexpr std::string_view kHeader = "The following shareware has been registered by";

// The length test comes before the subtraction, which would wrap around for a name shorter than
// four characters. Hidden files are left out; "A.PLX" passes, as case is ignored.
bool IsNoticeName(const char* name) {
    const size_t length = std::strlen(name);
    return name[0] != '.' && length > 4 && strcasecmp(name + length - 4, ".plx") == 0;
}

std::vector<std::string> NoticeNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (IsNoticeName(entry->d_name)) {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    // readdir promises no order, so sorting is what makes the insert order the same from run to
    // run.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

// Strips blanks alone, not tabs or line ends; a text of nothing but blanks becomes empty.
std::string_view RightTrimmed(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The text after the label's colon up to the next one.
std::string_view Value(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    // A second colon ends the value: "Phone: 12 : 34" gives " 12". Blanks in front of the value
    // stay. Without a second colon, npos as the length takes the rest of the line.
    const size_t end = line.find(':', colon + 1);
    return RightTrimmed(
        line.substr(colon + 1, end == std::string_view::npos ? end : end - colon - 1));
}

// The generated notices are ASCII or Latin-1, which is all that the limit needs to read.
void AppendUtf8(std::string_view bytes, std::string& out) {
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            out.push_back(byte);
        } else {
            // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE7
            // becomes 0xC3 0xA7.
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
}

// Reads an amount as a whole number of ten-thousandths, free of floating point: "29.95" gives 29
// and 95, the 95 is scaled to 9500, and the result is 299500. Digits past the fourth decimal are
// dropped, and characters other than digits and the point are skipped, so leading blanks do no
// harm.
sqlite3_int64 TenThousandths(std::string_view amount) {
    sqlite3_int64 whole = 0;
    sqlite3_int64 fraction = 0;
    int decimals = -1;
    for (const char c : amount) {
        if (c == '.') {
            decimals = 0;
        } else if (c >= '0' && c <= '9') {
            if (decimals < 0) {
                whole = whole * 10 + (c - '0');
            } else if (decimals < 4) {
                fraction = fraction * 10 + (c - '0');
                ++decimals;
            }
        }
    }
    // Without a point, decimals is still -1 and the loop runs once more than for "29.", but the
    // fraction is 0 then and stays 0.
    for (; decimals < 4; ++decimals) {
        fraction *= 10;
    }
    return whole * 10000 + fraction;
}

// Binds the 14 fields of one notice body; false when the body has too few lines.
bool BindRow(std::string_view body, sqlite3_stmt* insert, std::string texts[11]) {
    std::string_view lines[19];
    size_t start = 0;
    for (int i = 0; i < 19; ++i) {
        // A start equal to the size still yields one empty last line; once a line has ended at the
        // end of the body, start is past it and the next round fails.
        if (start > body.size()) {
            return false;
        }
        size_t end = body.find_first_of("\r\n", start);
        end = end == std::string_view::npos ? body.size() : end;
        lines[i] = body.substr(start, end - start);
        // CR LF counts as one line end, and so does a lone CR or LF. Taking the pair as two would
        // put an empty line between the fields and shift every index below.
        start =
            end + ((end + 1 < body.size() && body[end] == '\r' && body[end + 1] == '\n') ? 2 : 1);
    }
    const std::string_view values[11] = {
        Value(lines[2]),        Value(lines[3]),        Value(lines[4]), Value(lines[5]),
        RightTrimmed(lines[6]), RightTrimmed(lines[7]), Value(lines[8]), Value(lines[9]),
        Value(lines[11]),       Value(lines[13]),       Value(lines[14])};
    for (int i = 0; i < 11; ++i) {
        texts[i].clear();
        for (const char c : values[i]) {
            // Value 1 is stored without its brackets: "[70000,100]" becomes "70000,100".
            if (i != 1 || (c != '[' && c != ']')) {
                texts[i].push_back(c);
            }
        }
        if (std::any_of(texts[i].begin(), texts[i].end(), [](char c) { return c & 0x80; })) {
            std::string ascii = std::move(texts[i]);
            texts[i].clear();
            AppendUtf8(ascii, texts[i]);
        }
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so texts must stay
        // unchanged until the statement has been stepped. That is why the caller owns the array;
        // reusing it also saves allocations.
        sqlite3_bind_text(insert, i + 1, texts[i].c_str(), int(texts[i].size()), SQLITE_STATIC);
    }
    // atoi needs a terminated string, which a view into the buffer is not. It skips leading blanks
    // and gives 0 where there is no number.
    sqlite3_bind_int(insert, 12, std::atoi(std::string(Value(lines[16])).c_str()));
    sqlite3_bind_int64(insert, 13, TenThousandths(Value(lines[17])));
    sqlite3_bind_int64(insert, 14, TenThousandths(Value(lines[18])));
    return true;
}

}  // namespace

LimitResult RunLimit(const QString& folder, const QString& databasePath,
                     const QString& workFilePath) {
    const std::string folderPath = folder.toStdString();
    const std::string workPath = workFilePath.toStdString();
    LimitResult result;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed all the
        // same.
        sqlite3_close(db);
        return result;
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr,
                 nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO Customer (Name,Compuserve_ID,Company_name,Address1,Address2,"
                       "Address3,Country,Phone,Region,Program,Registration_ID,Number_copies,Fee,"
                       "Handling) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    // The read below can fill 32768 bytes, and the line end needs two more: 32770 in all.
    std::vector<char> buffer(kMaxNoticeBytes + 3);  // room for the line end after the body
    std::string texts[11];
    std::string path;

    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> names = NoticeNames(folderPath);
    const int work = open(workPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    size_t workSize = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        // With 1200 names, transactions begin at indexes 0, 500 and 1000 and are committed after
        // 500, 1000 and 1200 notices. The test for the last name closes the short batch; an empty
        // folder opens none.
        if (i % kRowsPerTransaction == 0) {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        }
        path.assign(folderPath).append("/").append(names[i]);
        const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t size = in < 0 ? -1 : read(in, buffer.data(), kMaxNoticeBytes + 1);
        if (in >= 0) {
            close(in);
        }
        ++result.notices;
        // A file that could not be read counts as empty text, so the header is not found and
        // neither a work file write nor a row follows.
        const std::string_view notice(buffer.data(), size_t(std::max<ssize_t>(size, 0)));
        const size_t header = notice.find(kHeader);
        const size_t colon = header == notice.npos ? header : notice.find(':', header);
        if (colon != notice.npos) {
            std::string_view body = RightTrimmed(notice.substr(colon + 1));
            // The body and a line end, as the parser leaves it.
            const size_t end = size_t(body.data() - buffer.data()) + body.size();
            // The line end goes into the read buffer right behind the body, so that one write
            // covers both without a copy.
            buffer[end] = '\r';
            buffer[end + 1] = '\n';
            const size_t workBytes = body.size() + 2;
            // Each body overwrites the last from offset 0. After 1000 bytes, a body of 900 must be
            // cut or 100 old bytes would remain; one of 1100 needs no cut.
            if (pwrite(work, body.data(), workBytes, 0) == ssize_t(workBytes) &&
                (workBytes >= workSize || ftruncate(work, off_t(workBytes)) == 0)) {
                workSize = workBytes;
            }
            if (BindRow(body, insert, texts)) {
                if (sqlite3_step(insert) == SQLITE_DONE) {
                    ++result.rows;
                }
                // The statement must be reset, also after a refused row, before new values can be
                // bound to it.
                sqlite3_reset(insert);
            }
        }
        if ((i + 1) % kRowsPerTransaction == 0 || i + 1 == names.size()) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    if (work >= 0) {
        close(work);
    }
    unlink(workPath.c_str());
    result.nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return result;
}

}  // namespace Bench
