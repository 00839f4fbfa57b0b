#include "ProgramIcon.h"

#include <QImageReader>
#include <QPixmap>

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
    // Read as PNG and nothing else: a file added to an icon is offered to every image plugin to
    // find its format, six windows times three sizes at start-up.
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QImageReader reader(QStringLiteral(":/icons/sonopix-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}
