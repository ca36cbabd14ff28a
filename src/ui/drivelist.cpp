// The drive list: its items, the current drive, and finding the drive of a path.
#include "ui/drivelist_p.h"

#include <QAccessibleWidget>
#include <QDir>
#include <QSignalBlocker>
#include <QStorageInfo>

#include <algorithm>

namespace {

QString WithTrailingSlash(QString path) {
    if (!path.endsWith(u'/')) {
        path += u'/';
    }
    return path;
}

Qt::CaseSensitivity RootCase() {
#if defined(Q_OS_WIN)
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

// Qt names a combo box on Linux by its current item and leaves its name to a label beside it;
// the form has none, so the list tells a screen reader its own name, and the drive as its value.
class DriveListAccessible final : public QAccessibleWidget {
public:
    explicit DriveListAccessible(DriveList* list)
        : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        const auto* list = static_cast<const DriveList*>(widget());
        switch (t) {
            case QAccessible::Name:
                return list->accessibleName();
            case QAccessible::Value:
                return list->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* DriveListAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(DriveList::staticMetaObject.className())) {
        return new DriveListAccessible(static_cast<DriveList*>(object));
    }
    return nullptr;
}

}  // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    // Once in the program, before a screen reader asks about the first list.
    [[maybe_unused]] static const bool accessible =
        (QAccessible::installFactory(DriveListAccessibleFactory), true);
    setDrives(SysInfo::SystemDrives());
    setDrive(QStorageInfo(QDir::currentPath()).rootPath());
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            emit driveChanged(drive());
        }
    });
}

QString DriveList::drive() const {
    return currentData().toString();
}

bool DriveList::setDrive(const QString& root) {
    const int index = indexOfRoot(root);
    if (index < 0) {
        return false;
    }
    setCurrentIndex(index);
    return true;
}

bool DriveList::setDriveOf(const QString& path) {
    const QString wanted = WithTrailingSlash(QDir::fromNativeSeparators(path));
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = WithTrailingSlash(itemData(i).toString());
        if (root.size() > bestLength && wanted.startsWith(root, RootCase())) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best < 0) {
        return false;
    }
    setCurrentIndex(best);
    return true;
}

void DriveList::setDrives(const QList<SysInfo::Drive>& drives) {
    const QSignalBlocker blocker(this);
    const QString current = drive();
    clear();
    for (const SysInfo::Drive& d : drives) {
        addItem(SysInfo::DriveText(d), d.root);
    }
    setCurrentIndex(std::max(indexOfRoot(current), 0));
}

int DriveList::indexOfRoot(const QString& root) const {
    if (root.isEmpty()) {
        return -1;
    }
    const QString wanted = WithTrailingSlash(QDir::fromNativeSeparators(root));
    for (int i = 0; i < count(); ++i) {
        if (WithTrailingSlash(itemData(i).toString()).compare(wanted, RootCase()) == 0) {
            return i;
        }
    }
    return -1;
}
