#include "mail/localmailsources.h"

#include "mail/maildir.h"

namespace Mail {
namespace {

// As for a folder of notice files: a handful of readers keeps the disk busy; more only contend.
constexpr int kReaders = 4;

}  // namespace

MaildirSource::MaildirSource(const QString& folder, MaildirMarks marks)
    : MaildirSource(MaildirMessages(folder), std::move(marks)) {}

MaildirSource::MaildirSource(QStringList paths, MaildirMarks marks)
    : paths_(std::move(paths)), marks_(std::move(marks)) {}

int MaildirSource::readers() const {
    return kReaders;
}

void MaildirSource::read(qsizetype first, std::span<Posting::NoticeRead* const> into) {
    for (size_t i = 0; i < into.size(); ++i) {
        Posting::NoticeRead& notice = *into[i];
        notice.name = paths_[first + qsizetype(i)];
        ReadMessageFile(notice.name, &notice);
    }
}

void MaildirSource::settled(qsizetype first, std::span<const Posting::RunLogEntry> entries) {
    if (!marks_.markRead && marks_.moveTo.isEmpty()) {
        return;
    }
    using Outcome = Posting::RunLogEntry::Outcome;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].outcome != Outcome::Saved && entries[i].outcome != Outcome::Duplicate) {
            continue;
        }
        QString error;
        if (!MarkMessage(paths_[first + qsizetype(i)], marks_.markRead, marks_.moveTo, &error)) {
            markFailures_.append(error);
        }
    }
}

MboxSource::MboxSource(const QString& path, qint64 from, qint64 before)
    : path_(path), before_(before), mbox_(path) {
    mbox_.scan(from);
}

int MboxSource::readers() const {
    return kReaders;
}

void MboxSource::read(qsizetype first, std::span<Posting::NoticeRead* const> into) {
    for (size_t i = 0; i < into.size(); ++i) {
        const qsizetype index = first + qsizetype(i);
        Posting::NoticeRead& notice = *into[i];
        notice.name = MboxFile::NameOf(path_, before_ + index + 1);
        mbox_.read(index, &notice);
    }
}

}  // namespace Mail
