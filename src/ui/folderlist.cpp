// The folder list: a tree that always shows one chain of ancestors and one level of subfolders.
#include "ui/folderlist_p.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStringList>

namespace {

// Each row keeps its folder's full path under this role, since its text is only the name; open()
// reads it back.
constexpr int kPathRole = Qt::UserRole;

// The open folder's chain from the root down to the folder itself.
QStringList AncestorsAndSelf(const QString& path) {
    QStringList chain;
    // Walks upwards and prepends, so "/usr/share" gives "/", "/usr", "/usr/share". The parent ==
    // folder test ends the loop where path() can climb no further.
    for (QString folder = path;;) {
        chain.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (QDir(folder).isRoot() || parent == folder) {
            break;
        }
        folder = parent;
    }
    return chain;
}

// A root has no file name, so its whole path serves as the row's text.
QString FolderText(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? QDir::toNativeSeparators(path) : name;
}

}  // namespace

FolderList::FolderList(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { open(item); });
    // pathChanged is emitted here before anyone can connect to it, so a creator must read path()
    // for the starting folder.
    setPath(QDir::currentPath());
}

bool FolderList::setPath(const QString& path) {
    const QFileInfo folder(QDir::fromNativeSeparators(path));
    if (!folder.isDir() || !folder.isReadable()) {
        return false;
    }
    // Cleaning gives one spelling per path, "/usr/share/../lib/" becoming "/usr/lib", so that the
    // comparison below recognises the open folder and neither refills nor notifies.
    const QString opened = QDir::cleanPath(folder.absoluteFilePath());
    if (opened == path_) {
        return true;
    }
    // fill() reads path_, so it is set first; the signal comes last, when the rows already match
    // the new path.
    path_ = opened;
    // The rows show names only, so the whole path of the open folder is told here.
    setToolTip(QDir::toNativeSeparators(path_));
    fill();
    emit pathChanged(path_);
    return true;
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        open(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void FolderList::fill() {
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // Moves down the chain as it is built and ends on the open folder, which then takes the
    // subfolders as children.
    QTreeWidgetItem* parentItem = nullptr;
    for (const QString& folder : AncestorsAndSelf(path_)) {
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
        item->setText(0, FolderText(folder));
        item->setIcon(0, openIcon);
        item->setData(0, kPathRole, folder);
        parentItem = item;
    }
    const QFileInfoList subfolders =
        QDir(path_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& subfolder : subfolders) {
        auto* item = new QTreeWidgetItem(parentItem);
        item->setText(0, subfolder.fileName());
        item->setIcon(0, closedIcon);
        item->setData(0, kPathRole, QDir::cleanPath(subfolder.absoluteFilePath()));
    }
    expandAll();
    setCurrentItem(parentItem);
    scrollToItem(parentItem);
}

// The path is copied out of the item before setPath runs, because fill() deletes every row, this
// item included.
void FolderList::open(const QTreeWidgetItem* item) {
    setPath(item->data(0, kPathRole).toString());
}
