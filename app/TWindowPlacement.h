#pragma once

#include <QRect>

class QWidget;

// Where the main window opens: where and as large as it was left, else at the place and size of
// its design; either way moved and shrunk as far as needed to lie whole on its screen.
class TWindowPlacement {
public:
    // design is the window's place and size without its frame.
    static void Restore(QWidget& window, const QRect& design);
    static void Remember(const QWidget& window);

private:
    static void FitOnScreen(QWidget& window, const QRect& wanted);
};
