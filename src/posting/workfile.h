// The parser's work file: each parse that finds a notice leaves that notice's body in it.
#pragma once

#include <QString>

#include <string_view>

namespace Posting {

class WorkFile {
public:
    explicit WorkFile(QString path);

    const QString& path() const { return path_; }

    /// Makes the file hold exactly `content`. False, with the reason in `error`, when the file
    /// cannot be written; what it then holds is not to be relied on.
    bool replaceContent(std::string_view content, QString* error);

    /// Deletes the file; a missing file is no failure.
    void remove();

private:
    QString path_;
};

}  // namespace Posting
