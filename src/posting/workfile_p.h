// The parser's work file: each parse that finds a notice leaves that notice's body in it.
#pragma once

#include <QFile>
#include <QString>

#include <string_view>

namespace Posting {

// The file stays open from its first write until remove(), and each write rewrites it in place:
// deleting, creating and closing it for every notice would cost more than the rest of a parse.
class WorkFile {
public:
    explicit WorkFile(QString path);

    const QString& path() const { return path_; }

    /// Makes the file hold exactly `content`. False, with the reason in `error`, when the file
    /// cannot be written; what it then holds is not to be relied on.
    bool replaceContent(std::string_view content, QString* error);

    /// Closes and deletes the file; a missing file is no failure.
    void remove();

private:
    QString path_;
    QFile file_;
};

}  // namespace Posting
