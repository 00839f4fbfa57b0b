/*
 * Checks the menu bar and the layout of the form beneath it: the entries and their order, the
 * place of each control, growing and shrinking, the remembered window place, and the mnemonics.
 * Each test works on a program freshly started by init and looks widgets up by object name, so
 * renaming a control breaks tests here. Places are compared in the coordinates of the control's
 * parent, which keeps them independent of the height of the menu bar. Where a resize has to pass
 * through the layout, the first check waits for it and the later ones rely on that.
 */
#include "AppTestSupport.h"
#include "AppTests.h"

#include "app/TMainMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <map>

class MenuBarTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menusHoldTheirEntriesInOrder_data();
    void menusHoldTheirEntriesInOrder();
    void formKeepsItsPlacesBelowTheMenuBar_data();
    void formKeepsItsPlacesBelowTheMenuBar();
    void windowOpensAtTheFormsSizeBelowTheMenuBar();
    void growingWindowGivesTheRoomToPicturePaletteAndWaveform();
    void sizeAndPlaceAreRemembered();
    void everyMnemonicIsTakenOnce();
    void noteStepEntryFocusesTheBox();
    void laterToolsJoinTheirMenus();

private:
    // QMainWindow::menuBar creates an empty bar if there is none, so the result can be used
    // directly, but a missing menu shows up as missing actions and not as null.
    QMenuBar* Bar() { return m_pProgram->Form().menuBar(); }

    std::unique_ptr<TProgramFixture> m_pProgram;
};

void MenuBarTest::init()
{
    // A new program for each row, so sizes and menus changed by one test do not reach the next.
    m_pProgram = std::make_unique<TProgramFixture>();
}

void MenuBarTest::cleanup()
{
    m_pProgram.reset();
}

void MenuBarTest::menusHoldTheirEntriesInOrder_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    // The entries are compared with their ampersands, so moving a mnemonic to another letter means
    // changing the row as well.
    QTest::addColumn<QStringList>("entries");

    // "-" stands for a separator; a shortcut follows its entry after a tab.
    QTest::newRow("File") << "FileMenu" << "&File"
                          << QStringList{"Open &picture…\tCtrl+O", "Open &sound…", "Open &recent", "-",
                                         "S&ave sound…\tCtrl+S", "Save s&tems…", "Export &MIDI…", "-", "&Quit\tCtrl+Q"};
    QTest::newRow("Tones") << "TonesMenu" << "To&nes"
                           << QStringList{"&Note step", "&Scale…", "&Load mapping…", "Load mapping by &colour…",
                                          "Sa&ve mapping…", "&Fade ends…"};
    QTest::newRow("View") << "ViewMenu" << "V&iew" << QStringList{"&Spectrum", "&Live\tCtrl+L", "L&oop"};
    QTest::newRow("Help") << "HelpMenu" << "&Help" << QStringList{"&About\tF1"};
}

// Writes the menu out as a list of texts and compares it in one go, so a missing, extra or
// misplaced entry fails alike.
void MenuBarTest::menusHoldTheirEntriesInOrder()
{
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, entries);
    auto* shown = m_pProgram->Form().findChild<QMenu*>(menu);
    QVERIFY(shown);

    QStringList texts;
    for (const QAction* action : shown->actions()) {
        QString text = action->isSeparator() ? QStringLiteral("-") : action->text();
        // Entries without a shortcut get no tab. toString gives the portable form, Ctrl+O,
        // whatever the platform shows in its menus.
        if (!action->shortcut().isEmpty())
            text += QLatin1Char('\t') + action->shortcut().toString();
        texts << text;
    }

    QCOMPARE(shown->title(), title);
    QCOMPARE(texts, entries);
    // The index in this list is the expected place on the bar: FileMenu 0 up to HelpMenu 3. A new
    // menu between them has to be added here too.
    const int place = static_cast<int>(QStringList{"FileMenu", "TonesMenu", "ViewMenu", "HelpMenu"}.indexOf(menu));
    QCOMPARE(Bar()->actions().at(place)->menu(), shown);
}

// The numbers fit together and have to be changed together. Across, 321 + 111 + 118 = 550. In
// Panel2, 1 + 220 + 13 + 220 + 1 = 455, and the 16 of ProgressBar1 below make 471.
void MenuBarTest::formKeepsItsPlacesBelowTheMenuBar_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");

    // Left, top, width and height in the control's parent, as the form has always had them.
    const std::pair<const char*, QRect> places[] = {
        {"Panel2", {0, 0, 321, 455}},         {"SrcImage", {1, 1, 319, 220}},       {"ResImage", {1, 234, 319, 220}},
        {"TimeAxis", {1, 221, 319, 13}},
        {"PaintBox1", {321, 0, 111, 455}},    {"Panel1", {432, 0, 118, 455}},       {"OpenButton", {16, 16, 75, 25}},
        {"DowngradeCheckBox", {16, 44, 83, 22}}, {"Label3", {16, 70, 89, 17}},      {"NoteStepEdit", {16, 89, 59, 21}},
        {"UpDown2", {75, 89, 15, 21}},        {"Label1", {16, 124, 73, 17}},        {"DurationEdit", {16, 143, 73, 21}},
        {"Label2", {16, 172, 89, 17}},        {"RangeEdit", {16, 191, 59, 21}},     {"UpDown1", {75, 191, 15, 21}},
        {"ConvertButton", {16, 243, 75, 25}}, {"PlayButton", {16, 291, 75, 25}},    {"SaveButton", {16, 327, 75, 25}},
        {"AboutButton", {16, 376, 75, 25}},   {"CloseButton", {16, 418, 75, 25}},   {"ProgressBar1", {0, 455, 550, 16}},
    };
    // Each row is named after its control, so a failure says which one has moved.
    for (const auto& [control, place] : places)
        QTest::newRow(control) << control << place;
}

void MenuBarTest::formKeepsItsPlacesBelowTheMenuBar()
{
    QFETCH(QString, control);
    QFETCH(QRect, place);

    auto* widget = m_pProgram->Form().findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), place);
    // Visible also means that each parent is shown, so a hidden panel would fail its controls as
    // well.
    QVERIFY(widget->isVisible());
}

void MenuBarTest::windowOpensAtTheFormsSizeBelowTheMenuBar()
{
    TForm1& form = m_pProgram->Form();
    auto* client = form.findChild<QWidget*>(QStringLiteral("ClientArea"));
    const int barHeight = Bar()->height();

    // A bar without height would let the sums below come out right with no menu to be seen.
    QVERIFY(barHeight > 10);
    QCOMPARE(Bar()->geometry(), QRect(0, 0, 550, barHeight));
    QCOMPARE(client->geometry(), QRect(0, barHeight, 550, 471));
    // The window is higher than the form by just the bar: 455 + 16 = 471 for the form, and the
    // bar's height on top.
    QCOMPARE(form.size(), QSize(550, 471 + barHeight));
    // Small enough for a screen of 800 x 500 (1600 x 1000 at twice the scale) with a title bar.
    QVERIFY2(form.minimumSizeHint().height() <= 420, qPrintable(QString::number(form.minimumSizeHint().height())));
    // The window must not be fixed in size, which a small maximum would amount to.
    QVERIFY(form.maximumSize().width() > 2000 && form.maximumSize().height() > 2000);
}

// The button panel keeps its width and its controls their places; the rest grows.
void MenuBarTest::growingWindowGivesTheRoomToPicturePaletteAndWaveform()
{
    TForm1& form = m_pProgram->Form();
    // Reads the geometry anew at each call, so the same name gives the old place before the resize
    // and the new one after it.
    const auto place = [&form](const char* name) { return form.findChild<QWidget*>(QString::fromLatin1(name))->geometry(); };
    const QRect picture = place("SrcImage"), waveform = place("ResImage"), palette = place("PaintBox1");
    form.resize(950, 800);
    // Waits until the window has its new size and the layout has run; the width of 118 must hold
    // throughout.
    QTRY_COMPARE(place("Panel1").width(), 118);
    // QRect::right is left + width - 1, so the last column of a window 950 wide is 949.
    QCOMPARE(place("Panel1").right(), 949);
    QCOMPARE(place("OpenButton"), QRect(16, 16, 75, 25));
    QCOMPARE(place("CloseButton"), QRect(16, 418, 75, 25));
    QCOMPARE(place("ProgressBar1").width(), 950);
    for (const auto& [grown, before] : {std::pair{place("SrcImage"), picture}, std::pair{place("ResImage"), waveform},
                                        std::pair{place("PaintBox1"), palette}}) {
        // The window has grown by 400 across. More than 100 for each shows that palette and
        // pictures share it, without tying the test to exact shares.
        QVERIFY(grown.width() > before.width() + 100);
        QVERIFY(grown.height() > before.height() + 100);
    }
    // Halves, but for an odd pixel.
    QVERIFY(std::abs(place("SrcImage").height() - place("ResImage").height()) <= 1);

    // Shrunk, the gaps between the controls give way and nothing overlaps.
    form.resize(form.minimumSizeHint());
    // Both numbers are in the panel's coordinates, so this says that the lowest button lies wholly
    // inside the panel.
    QTRY_VERIFY(place("CloseButton").bottom() < place("Panel1").height());
    QVERIFY(place("AboutButton").bottom() < place("CloseButton").top());
    QVERIFY(place("SaveButton").bottom() < place("AboutButton").top());
}

void MenuBarTest::sizeAndPlaceAreRemembered()
{
    TForm1& form = m_pProgram->Form();
    // Place and size both differ from those the window opens with, so a restart that remembered
    // nothing could not pass.
    form.setGeometry(QRect(150, 120, 800, 640));
    TMessageCapture messages;
    // Closing asks first; without the Yes the window would stay open and close would return false.
    messages.Answer(AnswerYes);
    QVERIFY(form.close());
    m_pProgram->Restart();
    // The form is fetched again because the restarted program has its own; the reference taken
    // above belongs to the one before.
    QCOMPARE(m_pProgram->Form().geometry(), QRect(150, 120, 800, 640));
}

// Alt and a letter must reach exactly one control or menu.
void MenuBarTest::everyMnemonicIsTakenOnce()
{
    // Collects the owners under each key instead of just counting, so a failure can name the
    // controls that share a letter.
    std::map<QString, QStringList> owners;
    const auto note = [&owners](const QString& text, const QString& owner) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        // Texts without an ampersand give an empty sequence and are left out, such as labels that
        // merely show something.
        if (!mnemonic.isEmpty())
            owners[mnemonic.toString()] << owner;
    };
    // Searching from the client area leaves out the widgets of the menu bar itself, whose titles
    // are added separately below.
    auto* client = m_pProgram->Form().findChild<QWidget*>(QStringLiteral("ClientArea"));
    for (const QAbstractButton* button : client->findChildren<QAbstractButton*>())
        note(button->text(), button->objectName());
    for (const QLabel* label : client->findChildren<QLabel*>())
        note(label->text(), label->objectName());
    for (const QAction* menu : Bar()->actions())
        note(menu->text(), menu->text());

    // Open, Downgrade, Note Step, Duration, Range, Convert, Play, Save, About, Exit; four menus.
    QCOMPARE(owners.size(), std::size_t(14));
    for (const auto& [key, names] : owners)
        QVERIFY2(names.size() == 1, qPrintable(key + QStringLiteral(": ") + names.join(QStringLiteral(", "))));
}

void MenuBarTest::noteStepEntryFocusesTheBox()
{
    auto* box = m_pProgram->Find<QLineEdit>("NoteStepEdit");

    m_pProgram->Find<QAction>("NoteStepAction")->trigger();

    QCOMPARE(QApplication::focusWidget(), box);
    // The whole number is selected, 6 being the value at the start, so that typing replaces it.
    QCOMPARE(box->selectedText(), QStringLiteral("6"));
}

// Adds entries as a later tool would and checks where they land: exports in the File menu in the
// order added, tools at the end of the Tones menu.
void MenuBarTest::laterToolsJoinTheirMenus()
{
    auto* menu = m_pProgram->Form().findChild<TMainMenu*>();
    QVERIFY(menu);
    // The menu is the parent of the new actions, so they are deleted along with it.
    auto* stems = new QAction(QStringLiteral("Save &waveform…"), menu);
    auto* midi = new QAction(QStringLiteral("Export &notes…"), menu);
    auto* scale = new QAction(QStringLiteral("&Tuning…"), menu);

    menu->AddFileExport(stems);
    menu->AddFileExport(midi);
    menu->AddTonesTool(scale);

    const QList<QAction*> file = menu->FileMenu->actions();
    const qsizetype quit = file.indexOf(menu->QuitAction);
    // Counted back from Quit: one before it is the separator, and the two new entries are three
    // and two before it. With Quit at 10, mid(7, 2) takes 7 and 8. The extra brackets keep the
    // comma in the braces from splitting the macro's arguments.
    QCOMPARE(file.mid(quit - 3, 2), (QList<QAction*>{stems, midi}));
    QVERIFY(file.at(quit - 1)->isSeparator());
    QCOMPARE(file.last(), menu->QuitAction);
    QCOMPARE(menu->TonesMenu->actions().first(), menu->NoteStepAction);
    QCOMPARE(menu->TonesMenu->actions().last(), scale);
}

// Like its counterpart for the main window, it hands back the number of failed tests.
int RunMenuBarTests(int argc, char** argv)
{
    MenuBarTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MenuBarTest.moc"
