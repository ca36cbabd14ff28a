#include "posting/workfile.h"

namespace Posting {
namespace {

QString WriteFailure(const QFile& file) {
    return QStringLiteral("cannot write the work file %1: %2")
        .arg(file.fileName(), file.errorString());
}

}  // namespace

WorkFile::WorkFile(QString path) : path_(std::move(path)), file_(path_) {}

bool WorkFile::replaceContent(std::string_view content, QString* error) {
    const qint64 size = qint64(content.size());
    if (!file_.isOpen()) {
        // A new file, whatever was left in its place: one that is read-only is no obstacle.
        QFile::remove(path_);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            *error = WriteFailure(file_);
            return false;
        }
    }
    // Only a shorter content needs the file cut: cutting costs a journal entry on some file
    // systems even where the size stays the same.
    if (!file_.seek(0) || file_.write(content.data(), size) != size ||
        (file_.size() > size && !file_.resize(size))) {
        *error = WriteFailure(file_);
        file_.close();  // the next parse starts again from a new file
        return false;
    }
    return true;
}

void WorkFile::remove() {
    file_.close();
    QFile::remove(path_);
}

}  // namespace Posting
