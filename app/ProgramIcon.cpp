#include "ProgramIcon.h"

// Outside any namespace, as the resource initialiser must be.
static void InitProgramResources()
{
    Q_INIT_RESOURCE(sonopix);
}

QIcon ProgramIcon()
{
    // The resources live in a static library, whose initialiser the linker would otherwise drop.
    static const bool initialised = (InitProgramResources(), true);
    (void)initialised;
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/sonopix-%1.png").arg(size), QSize(size, size));
    return icon;
}
