// The windows as a user sees them on a real X server under a real window manager (the test runs
// through run-under-window-manager): each is photographed into the screenshots folder and
// checked for its size, for controls that overlap and for texts cut off.

#include "AppTestSupport.h"

#include "app/TApplication.h"
#include "app/TSpectrumForm.h"
#include "app/TSpectrumView.h"
#include "app/TSpectrumForm.h"
#include "app/TSpectrumView.h"
#include "palette/TColorTone.h"
#include "qt/TImage.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWindow>

namespace {

// Screenshots at another scale than 1 are kept beside the others under names of their own.
QString ScaledName(const QString& name)
{
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    return scale.isEmpty() || scale == QLatin1String("1") ? name : QStringLiteral("scale%1-%2").arg(scale, name);
}

QImage Screenshot(const QRect& area, const QString& shownName)
{
    const QString name = ScaledName(shownName);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    QDir().mkpath(QStringLiteral(SONOPIX_SCREENSHOT_DIR));
    shot.save(QStringLiteral(SONOPIX_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
    return shot.toImage();
}

QString Describe(const QRect& window, const QRect& screen)
{
    return QStringLiteral("the frame %1,%2 %3x%4 on the screen's %5,%6 %7x%8")
        .arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())
        .arg(screen.x()).arg(screen.y()).arg(screen.width()).arg(screen.height());
}

// The frame as the window system has it now. QWidget::frameGeometry() keeps the frame extents it
// read at the window's last move or resize: a window that the window manager frames after that
// (openbox does, for a dialog it leaves where it was asked to be, and when a maximised window
// goes back to normal) reports its bare geometry as its frame for good.
QRect Frame(const QWidget* window)
{
    return window->windowHandle()->frameGeometry();
}

// geometry() of a child is relative to its parent, whereas Screenshot() needs a place on the
// screen.
QRect GlobalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Text and the pen of the frame: not every pixel of the area may have one colour.
bool ShowsSomething(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    // An image without pixels also ends here, because the loops have nothing to visit.
    return false;
}

QString PlainText(QString text)
{
    // A doubled ampersand stands for a visible one and a single one marks the shortcut letter. The
    // doubled ones are parked as \x01 while the single ones are removed: "A && &B" becomes "A \x01
    // &B", then "A \x01 B", then "A & B".
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Siblings that are shown side by side must not cover each other, at every level.
void CheckNoOverlaps(const QWidget* parent)
{
    QList<const QWidget*> shown;
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        // Child windows such as menus and dialogs are left out because their geometry is in screen
        // coordinates, not the parent's. Hidden widgets may share a place with shown ones.
        if (widget && !widget->isWindow() && widget->isVisible())
            shown << widget;
    }
    for (int i = 0; i < shown.size(); ++i) {
        QVERIFY2(parent->rect().contains(shown[i]->geometry()),
                 qPrintable(shown[i]->objectName() + QStringLiteral(" leaves ") + parent->objectName()));
        // Starting at i + 1 compares each pair once. Rectangles that merely touch do not
        // intersect, so controls may sit edge to edge.
        for (int j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                     qPrintable(shown[i]->objectName() + QStringLiteral(" covers ") + shown[j]->objectName()));
        // A failed QVERIFY leaves only the current call. The callers carry on, but the test is
        // already marked as failed.
        CheckNoOverlaps(shown[i]);
    }
}

// Every caption fits into its control in the font the desktop gives it.
void CheckTextsFit(const QWidget* parent)
{
    // Searches all levels and, unlike CheckNoOverlaps(), does not skip hidden controls. The text
    // is measured as a single line, so a label that relies on word wrapping would fail.
    for (const QLabel* label : parent->findChildren<QLabel*>())
        QVERIFY2(label->fontMetrics().horizontalAdvance(PlainText(label->text())) <= label->contentsRect().width(),
                 qPrintable(label->objectName()));
    for (const QCheckBox* box : parent->findChildren<QCheckBox*>()) {
        // The box and its gap take their widths from the style, so the room left for text changes
        // with the desktop theme.
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                              box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        const int text = box->fontMetrics().horizontalAdvance(PlainText(box->text()));
        QVERIFY2(indicator + text <= box->width(), qPrintable(box->objectName()));
    }
    for (const QPushButton* button : parent->findChildren<QPushButton*>()) {
        const int text = button->fontMetrics().horizontalAdvance(PlainText(button->text()));
        // The 8 extra pixels keep the caption off the button's edges, 4 on each side if it is
        // centred.
        QVERIFY2(text + 8 <= button->width(), qPrintable(button->objectName()));
    }
}

} // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainWindowIsFramedAtItsSize();
    void mainWindowLiesWholeOnTheScreen();
    void mainWindowGrowsWhenMaximised();
    void menusOpenBelowTheirTitlesWithoutOverlaps_data();
    void menusOpenBelowTheirTitlesWithoutOverlaps();
    void aboutWindowShowsItsWholeText();
    void dialogsShowTheirLabelsWhole_data();
    void dialogsShowTheirLabelsWhole();
    void spectrumWindowStandsBesideTheMainWindow();
    void spectrumWindowShowsTheSoundWithItsAxesInView();
    void fileNamedOnTheCommandLineOpensAtStart();

private:
    // The window as the window manager framed it, once it has settled.
    void WaitForFrame(QWidget* window);

    std::unique_ptr<TProgramFixture> m_pProgram;
};

void WindowManagerTest::initTestCase()
{
    // Other platforms, such as offscreen, have no window manager to frame the windows. A failure
    // in initTestCase() stops Qt Test from running any of the test functions.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("This test needs an X server: run it through run-under-window-manager");
}

void WindowManagerTest::init()
{
    m_pProgram = std::make_unique<TProgramFixture>();
    // If the frame never arrives, the failed check inside marks init() as failed and the test
    // function is skipped.
    WaitForFrame(&m_pProgram->Form());
}

void WindowManagerTest::cleanup()
{
    m_pProgram.reset();
}

void WindowManagerTest::WaitForFrame(QWidget* window)
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The frame arrives from the window manager a moment after the window is mapped; on a
    // machine busy with other tests that moment can take seconds.
    QTRY_VERIFY_WITH_TIMEOUT(Frame(window).height() > window->height(), 20000);
    QTest::qWait(300);
}

void WindowManagerTest::mainWindowIsFramedAtItsSize()
{
    TForm1& form = m_pProgram->Form();
    const QImage shot = Screenshot(Frame(&form), QStringLiteral("main-window"));

    QCOMPARE(form.size(), QSize(550, 471 + form.menuBar()->height()));
    QVERIFY(Frame(&form).contains(form.geometry()));
    QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(Frame(&form)));
    QCOMPARE(shot.size(), Frame(&form).size());
    CheckNoOverlaps(&form);
    CheckTextsFit(&form);
    // The menu bar shows its titles above the form, and the form its controls.
    QVERIFY(ShowsSomething(Screenshot(GlobalRect(form.menuBar()), QStringLiteral("menu-bar"))));
    QVERIFY(ShowsSomething(Screenshot(GlobalRect(m_pProgram->Find<QWidget>("Panel1")), QStringLiteral("buttons"))));
}

// At the default size where the screen has room for it, else as large as the screen allows.
void WindowManagerTest::mainWindowLiesWholeOnTheScreen()
{
    TForm1& form = m_pProgram->Form();
    m_pProgram->Open(QStringLiteral(SONOPIX_EXAMPLE_PICTURE));
    m_pProgram->Convert();
    QTest::qWait(200);
    Screenshot(Frame(&form), QStringLiteral("main-window-converted"));

    // The window manager's frame extents reach Qt a moment after the window's own geometry.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_VERIFY2(screen.contains(Frame(&form)), qPrintable(Describe(Frame(&form), screen)));
    CheckNoOverlaps(&form);
    CheckTextsFit(&form);
}

void WindowManagerTest::mainWindowGrowsWhenMaximised()
{
    TForm1& form = m_pProgram->Form();
    m_pProgram->Open(QStringLiteral(SONOPIX_EXAMPLE_PICTURE));
    m_pProgram->Convert();
    const QSize before = form.size();
    form.showMaximized();
    QTRY_VERIFY(form.isMaximized());
    QTRY_VERIFY(form.width() > before.width() && form.height() > before.height());
    QTest::qWait(300);
    Screenshot(Frame(&form), QStringLiteral("main-window-maximised"));

    // At twice the scale an odd number of the screen's pixels rounds up by one.
    // The frame extents of the maximised window (none, in openbox) reach Qt a moment after its size.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 0, 1, 1);
    QTRY_VERIFY2(screen.contains(Frame(&form)), qPrintable(Describe(Frame(&form), screen)));
    QVERIFY(Frame(&form).width() >= screen.width() - 8);
    QCOMPARE(m_pProgram->Find<QWidget>("Panel1")->width(), 118);
    CheckNoOverlaps(&form);
    CheckTextsFit(&form);
    form.showNormal();
}

void WindowManagerTest::menusOpenBelowTheirTitlesWithoutOverlaps_data()
{
    QTest::addColumn<QString>("menu");

    // Each object name serves as row name, as the key for finding the menu and as part of the
    // screenshot's name, as in menu-FileMenu.png.
    for (const char* menu : {"FileMenu", "TonesMenu", "ViewMenu", "HelpMenu"})
        QTest::newRow(menu) << menu;
}

void WindowManagerTest::menusOpenBelowTheirTitlesWithoutOverlaps()
{
    QFETCH(QString, menu);
    QMenuBar* bar = m_pProgram->Form().menuBar();
    auto* popup = m_pProgram->Form().findChild<QMenu*>(menu);
    QVERIFY(popup);

    // Clicks the middle of the title in the bar's own coordinates, as a user would, instead of
    // opening the menu by a call.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(popup->menuAction()).center());
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QTest::qWait(200);
    const QRect title(bar->mapToGlobal(bar->actionGeometry(popup->menuAction()).topLeft()),
                      bar->actionGeometry(popup->menuAction()).size());
    // Takes in the bar as well as the menu, with a margin of 4 pixels all round, so the picture
    // shows how they line up.
    const QRect area = popup->geometry().united(GlobalRect(bar)).adjusted(-4, -4, 4, 4);
    const QImage shot = Screenshot(area, QStringLiteral("menu-") + menu);

    QVERIFY(ShowsSomething(shot));
    QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(popup->geometry()));
    // QRect::bottom() is the last row inside the title, so the menu may share that one row: a
    // title 22 high at y = 0 allows a menu from y = 21.
    QVERIFY2(popup->geometry().top() >= title.bottom(), "the menu covers its title");
    QCOMPARE(popup->geometry().left(), title.left());
    const QList<QAction*> entries = popup->actions();
    for (int i = 0; i < entries.size(); ++i) {
        const QRect place = popup->actionGeometry(entries[i]);
        QVERIFY(popup->rect().contains(place));
        if (!entries[i]->isSeparator()) {
            // Four spaces stand for the least gap between caption and shortcut. Separators have no
            // text to measure but still take part in the overlap check below.
            const QString text = PlainText(entries[i]->text()) + QStringLiteral("    ") +
                                 entries[i]->shortcut().toString(QKeySequence::NativeText);
            QVERIFY2(popup->fontMetrics().horizontalAdvance(text) <= place.width(), qPrintable(text));
        }
        for (int j = i + 1; j < entries.size(); ++j)
            QVERIFY2(!place.intersects(popup->actionGeometry(entries[j])), qPrintable(entries[i]->text()));
    }
    // An open menu holds the mouse and keyboard, so it is closed before cleanup() destroys the
    // program.
    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(!popup->isVisible());
}

void WindowManagerTest::aboutWindowShowsItsWholeText()
{
    bool checked = false;
    WhenModal<THelpForm>([&](THelpForm* about) {
        WaitForFrame(about);
        Screenshot(Frame(about), QStringLiteral("about-window"));
        auto* memo = about->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        auto* buttons = about->findChild<QDialogButtonBox*>(QStringLiteral("ButtonBox"));
        QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(Frame(about)));
        CheckNoOverlaps(about);
        // The whole text is in view: nothing to scroll to.
        QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
        QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
        QVERIFY(buttons->button(QDialogButtonBox::Ok)->isVisible());
        checked = true;
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });

    QTest::mouseClick(m_pProgram->Find<QPushButton>("AboutButton"), Qt::LeftButton);

    QVERIFY(checked);
}

void WindowManagerTest::dialogsShowTheirLabelsWhole_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Color Properties") << QStringLiteral("color-properties");
    QTest::newRow("Channel to use") << QStringLiteral("channel");
}

// Shown without their modal loops, each as a user sees it over the main window.
void WindowManagerTest::dialogsShowTheirLabelsWhole()
{
    QFETCH(QString, dialog);
    TWindows& windows = m_pProgram->Windows();
    TColorTone tone;
    tone.SetColor(MakeColor(40, 210, 210));
    QDialog* shown = nullptr;
    if (dialog == QLatin1String("color-properties")) {
        windows.Form1.ColPropForm().LoadTone(tone);
        shown = &windows.Form1.ColPropForm();
    } else {
        shown = &windows.ChannelForm();
    }
    shown->show();
    // Not the frame: what is checked is inside the dialog, and Qt at times learns the frame of a
    // dialog shown without its modal loop only much later.
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QTest::qWait(300);
    Screenshot(Frame(shown), QStringLiteral("dialog-") + dialog);
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(Frame(shown)));
    CheckNoOverlaps(shown);
    CheckTextsFit(shown);
    shown->hide();
}

void WindowManagerTest::spectrumWindowShowsTheSoundWithItsAxesInView()
{
    m_pProgram->Open(QStringLiteral(SONOPIX_EXAMPLE_PICTURE));
    m_pProgram->Convert();
    QTest::mouseDClick(m_pProgram->Find<TImage>("ResImage"), Qt::LeftButton);
    auto* spectrum = m_pProgram->Form().findChild<TSpectrumForm*>();
    QVERIFY(spectrum);
    WaitForFrame(spectrum);
    TSpectrumView* view = spectrum->View();
    QTRY_VERIFY_WITH_TIMEOUT(view->HasSpectrum(), 30000);
    QTest::qWait(100);
    const QImage shot = Screenshot(Frame(spectrum), QStringLiteral("spectrum-window"));

    QCOMPARE(shot.size(), Frame(spectrum).size());
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(Frame(spectrum)));
    CheckNoOverlaps(spectrum);
    CheckTextsFit(spectrum);
    const TSpectrumGeometry geometry = view->Geometry();
    QVERIFY(ShowsSomething(Screenshot(QRect(view->mapToGlobal(geometry.Plot().topLeft()), geometry.Plot().size()),
                                      QStringLiteral("spectrum-plot"))));
    // The painted labels in the desktop's font: the widest frequency, the time title, the loudness.
    const QFontMetrics metrics = view->fontMetrics();
    QVERIFY(metrics.horizontalAdvance(QStringLiteral("31.5")) < geometry.Plot().left() - 4);
    QVERIFY(geometry.Plot().bottom() + 3 * metrics.height() <= view->height());
    QVERIFY(geometry.ColorBar().right() + 4 + metrics.horizontalAdvance(QStringLiteral("-100 dB")) <= view->width());
}

void WindowManagerTest::spectrumWindowStandsBesideTheMainWindow()
{
    TMessageCapture messages;
    m_pProgram->Open(QStringLiteral(SONOPIX_EXAMPLE_PICTURE));
    m_pProgram->Convert();

    m_pProgram->Find<QAction>("SpectrumAction")->trigger();

    auto* spectrum = m_pProgram->Form().findChild<TSpectrumForm*>();
    QVERIFY(spectrum);
    WaitForFrame(spectrum);
    QVERIFY(QTest::qWaitFor([spectrum] { return spectrum->View()->HasSpectrum(); }, 20000));
    QTest::qWait(200);
    const QImage shot = Screenshot(Frame(spectrum), QStringLiteral("spectrum-window"));
    QVERIFY(ShowsSomething(shot));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY(screen.contains(Frame(spectrum)));
    QVERIFY2(!Frame(spectrum).intersects(Frame(&m_pProgram->Form())) ||
                 Frame(&m_pProgram->Form()).right() + Frame(spectrum).width() > screen.right(),
             "the spectrum covers the main window although there is room beside it");
    CheckNoOverlaps(spectrum);
    QVERIFY(messages.Boxes().empty());
}

// The program itself, started as a file manager's "Open with" starts it.
void WindowManagerTest::fileNamedOnTheCommandLineOpensAtStart()
{
    QTemporaryDir settings;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Gives the started program an empty settings folder, so the user's own settings neither
    // affect the result nor get changed. It must be set before start().
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(SONOPIX_PROGRAM), {QStringLiteral(SONOPIX_EXAMPLE_PICTURE)});
    QVERIFY(program.waitForStarted());

    // The program is a separate process whose widgets cannot be reached from here, so the X server
    // is asked for its window titles. If xwininfo cannot run, the text is empty and the wait runs
    // out.
    const auto windowNames = [] {
        QProcess tree;
        tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        tree.waitForFinished();
        return QString::fromUtf8(tree.readAllStandardOutput());
    };
    // The caption exactly as the window sets it, with nothing added by the toolkit.
    const QRegularExpression caption(QStringLiteral("\"Sonopix: example\\.bmp \\[[1-9][0-9]* colors\\]\""));
    // The result is kept instead of being checked at once: a failing QVERIFY would return before
    // the program is killed.
    const bool shown = QTest::qWaitFor([&] { return caption.match(windowNames()).hasMatch(); }, 20000);
    program.kill();
    program.waitForFinished();

    QVERIFY2(shown, qPrintable(windowNames()));
}

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    // Windows close between and within tests. Without this, closing the last one would ask the
    // application to quit while later tests still need its event loop.
    application.setQuitOnLastWindowClosed(false);
    WindowManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowManagerTest.moc"
