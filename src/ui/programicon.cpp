#include "ui/programicon_p.h"

#include <QString>

// The icon is in the resources of this static library, which the linker keeps only when
// something refers to them; the resource macro must stand outside any namespace.
static void InitUiResources() {
    Q_INIT_RESOURCE(ui);
}

QPixmap ProgramIcon() {
    InitUiResources();
    return QPixmap(QStringLiteral(":/icons/postsw.png"));
}
