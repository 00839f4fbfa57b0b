#include "TWindowPlacement.h"

#include "ProgramSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

constexpr const char* kGeometryKey = "window/geometry";
// The frame is known only once the window is shown; the borders and title bar of the usual
// window managers fit in this.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 32;

} // namespace

void TWindowPlacement::Restore(QWidget& window, const QRect& design)
{
    const QByteArray saved = ProgramSettings().value(QLatin1String(kGeometryKey)).toByteArray();
    // Qt moves a saved place onto a screen that still exists.
    if (!saved.isEmpty() && window.restoreGeometry(saved))
        return;
    FitOnScreen(window, design);
}

void TWindowPlacement::Remember(const QWidget& window)
{
    ProgramSettings().setValue(QLatin1String(kGeometryKey), window.saveGeometry());
}

void TWindowPlacement::FitOnScreen(QWidget& window, const QRect& wanted)
{
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window.setGeometry(wanted);
        return;
    }
    const QRect room = screen->availableGeometry().adjusted(0, 0, -kFrameWidth, -kFrameHeight);
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    const QSize size = wanted.size().boundedTo(room.size()).expandedTo(least);
    const int x = std::max(room.left(), std::min(wanted.x(), room.right() + 1 - size.width()));
    const int y = std::max(room.top(), std::min(wanted.y(), room.bottom() + 1 - size.height()));
    window.resize(size);
    window.move(x, y);
}
