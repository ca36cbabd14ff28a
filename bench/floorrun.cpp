/*
 * Times a bare pass over a folder: each matching file is read into one shared buffer, and those
 * bytes go to a work file that is made anew for each notice. Listing the folder and the last
 * delete are inside the time.
 */
#include "floorrun.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace Bench {
namespace {

bool IsNoticeName(const char* name) {
    const size_t length = std::strlen(name);
    return length > 4 && strcasecmp(name + length - 4, ".plx") == 0;
}

}  // namespace

FloorResult RunFloor(const QString& folder, const QString& workFilePath) {
    const std::string folderPath = folder.toStdString();
    const std::string workPath = workFilePath.toStdString();
    std::vector<char> buffer(32768);
    FloorResult result;

    const auto start = std::chrono::steady_clock::now();
    DIR* dir = opendir(folderPath.c_str());
    if (dir == nullptr) {
        // A folder that cannot be listed gives zero notices and zero time, so a caller that
        // divides by the time must check first.
        return result;
    }
    std::string path;
    while (const dirent* entry = readdir(dir)) {
        if (!IsNoticeName(entry->d_name)) {
            continue;
        }
        path.assign(folderPath).append("/").append(entry->d_name);
        const int in = open(path.c_str(), O_RDONLY);
        if (in < 0) {
            continue;
        }
        ssize_t size = 0;
        // A read may return less than was asked for, so the loop goes on until it gets 0, which
        // also comes once the buffer's 32768 bytes are full.
        for (ssize_t got; (got = read(in, buffer.data() + size, buffer.size() - size)) > 0;) {
            size += got;
        }
        close(in);

        // Deleting first makes the open below create a file instead of cutting an old one, which
        // puts the cost of both into each round.
        unlink(workPath.c_str());
        const int out = open(workPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            if (write(out, buffer.data(), size_t(size)) == size) {
                ++result.notices;
            }
            close(out);
        }
    }
    closedir(dir);
    // The run deletes the work file when it ends.
    unlink(workPath.c_str());
    result.nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    return result;
}

}  // namespace Bench
