// What the host tells of a folder's notice files: the names that were made, written, changed,
// removed or moved in or out, so that a watch looks at those alone and never lists a big folder
// for one arrival. Where the host tells only that something changed, a full look is asked for.
// One file per host: inotify on Linux, QFileSystemWatcher elsewhere.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace Cli {

class FolderEvents final : public QObject {
    Q_OBJECT

public:
    explicit FolderEvents(QString folder);
    ~FolderEvents() override;

    /// Starts listening to the folder, again after it was gone. False when the host cannot:
    /// problem() then says why, for the user (the folder is not there, or the system's limit
    /// of watches is reached).
    bool listen();
    QString problem() const { return problem_; }
    /// Files whose content is to be told of too, where the folder's own notification tells of
    /// names only.
    void watchFiles(const QStringList& names);

signals:
    /// These names of the folder were made, written, changed, removed or moved in or out.
    void touched(const QStringList& names);
    /// Something changed whose names are not known: only a full look finds it.
    void lost();
    /// The folder itself was removed or moved away; nothing more is told until listen().
    void folderGone();

private:
    struct Host;
    QString folder_;
    QString problem_;
    std::unique_ptr<Host> host_;
};

}  // namespace Cli
