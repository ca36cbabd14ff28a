// The folder list Dir1: the open folder's ancestors, then its subfolders, with the open folder's
// whole path as its tooltip. Opening a folder, by a double-click or Enter, changes the current
// path; highlighting one does not.
#pragma once

#include <QString>
#include <QTreeWidget>

class FolderList : public QTreeWidget {
    Q_OBJECT

public:
    /// Opens the current directory.
    explicit FolderList(QWidget* parent = nullptr);

    /// The open folder: an absolute path with '/' separators.
    QString path() const { return path_; }
    /// Opens `path`, absolute or relative to the current directory, in either separator.
    /// Returns false, and leaves the list as it was, when it is no folder that can be read.
    bool setPath(const QString& path);

signals:
    /// Emitted whenever the open folder changes.
    void pathChanged(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // No expand arrows: the list is always fully open, and only the indent shows the levels.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    void fill();
    void open(const QTreeWidgetItem* item);

    QString path_;
};
