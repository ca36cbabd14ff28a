#include "mail/maildir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "mail/messagenotice.h"

namespace Mail {
namespace {

// A message with a notice is short, but it may carry attachments; past this it is read no
// further, so that a stray huge file cannot take the memory.
constexpr qint64 kMaxMessageBytes = 64 * 1024 * 1024;

}  // namespace

bool IsMaildir(const QString& folder) {
    const QDir dir(folder);
    return QFileInfo(dir.filePath(QStringLiteral("cur"))).isDir() &&
           QFileInfo(dir.filePath(QStringLiteral("new"))).isDir();
}

QStringList MaildirMessages(const QString& folder) {
    struct Listed {
        QString name;
        QString path;
    };
    std::vector<Listed> listed;
    const QDir maildir(folder);
    for (const QString& sub : {QStringLiteral("cur"), QStringLiteral("new")}) {
        const QDir dir(maildir.filePath(sub));
        for (const QString& name : dir.entryList(QDir::Files)) {
            listed.push_back({name, QDir::toNativeSeparators(dir.filePath(name))});
        }
    }
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.path < b.path;
    });
    QStringList paths;
    paths.reserve(qsizetype(listed.size()));
    for (const Listed& file : listed) {
        paths.append(file.path);
    }
    return paths;
}

void ReadMessageFile(const QString& path, Posting::NoticeRead* read) {
    read->bytes.clear();
    read->failure.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (QFileInfo::exists(path)) {
            read->failure = QStringLiteral("cannot read the file: %1").arg(file.errorString());
        }
        return;
    }
    if (file.size() > kMaxMessageBytes) {
        read->failure = QStringLiteral(
                            "the message holds %1 bytes; a notice's message holds at "
                            "most %2")
                            .arg(file.size())
                            .arg(kMaxMessageBytes);
        return;
    }
    const QByteArray message = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        read->failure = QStringLiteral("cannot read the file: %1").arg(file.errorString());
        return;
    }
    ReadMessageNotice(std::string_view(message.constData(), size_t(message.size())), read);
}

}  // namespace Mail
