// The program's icon, a cyan box with a white sheet rising out of its top, shown by both windows.
#pragma once

#include <QPixmap>

QPixmap ProgramIcon();
