// The notice files of a folder as a notice source, named by their paths.
#pragma once

#include <QString>

#include "posting/noticelist.h"
#include "posting/noticesource.h"

namespace Posting {

class FolderSource : public NoticeSource {
public:
    /// The notice files of `folder` as NoticeList::Of lists them; none when it cannot be listed.
    explicit FolderSource(const QString& folder);
    /// The files `names` of `folder`, such as a watch's arrivals.
    FolderSource(const QString& folder, NoticeList names);

    const NoticeList& names() const { return names_; }

    qsizetype size() const override { return names_.size(); }
    int readers() const override;
    qsizetype noticesPerRead() const override { return 1; }
    void read(qsizetype first, std::span<NoticeRead* const> into) override;

private:
    QString prefix_;  // the folder's path and a separator, which each name follows
    NoticeList names_;
};

/// `name` in `folder`, as the run log shows a notice file's path.
QString PathInFolder(const QString& folder, const QString& name);

}  // namespace Posting
