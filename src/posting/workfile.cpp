#include "posting/workfile.h"

#include <QFile>

namespace Posting {

WorkFile::WorkFile(QString path) : path_(std::move(path)) {}

bool WorkFile::replaceContent(std::string_view content, QString* error) {
    QFile::remove(path_);
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(content.data(), qint64(content.size())) != qint64(content.size()) ||
        !file.flush()) {
        *error = QStringLiteral("cannot write the work file %1: %2").arg(path_, file.errorString());
        return false;
    }
    file.close();
    return true;
}

void WorkFile::remove() {
    QFile::remove(path_);
}

}  // namespace Posting
