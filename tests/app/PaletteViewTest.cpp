/*
 * Tests the palette view, which lists the picture's colours with their tones, by grabbing it as an
 * image and by clicking and typing into it. Pixels show what is drawn: swatches, labels, the
 * selected row and the red mark of a folded tone. The exact text of a label is read in another
 * way, from the title of the dialog that a click on its row opens. Most tests start from the same
 * five colours in slots 0 to 4 with the default note step of 6. Reading a label is itself a click
 * and moves the selection, which matters wherever keys follow.
 */
#include "AppTestSupport.h"
#include "AppTests.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The division leaves a remainder, so the 32 rows end at y 447 and a little white space follows
// below them.
constexpr int kRowHeight = 14; // (455 - 1) / 32
constexpr int kRight = 110;    // the paint box's last column

// In ascending colour value, the order the census gives them to the slots.
const std::vector<TColor> kFiveColours = {MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(255, 255, 0),
                                          MakeColor(128, 128, 128), MakeColor(0, 0, 255)};
// The same colours in the same order as above, in the form that the dialog shows; the two lists
// must be changed together.
const QStringList kFiveRgbTexts = {"255, 0, 0", "0, 255, 0", "255, 255, 0", "128, 128, 128", "0, 0, 255"};

QColor ToQColor(TColor c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// The mark of a tone heard folded back: red ink, whatever its edges blend with.
bool HasRedInk(const QImage& image, const QRect& area)
{
    // QRect's bottom() and right() are the last row and column inside the area, hence the <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.red() - c.green() > 60 && c.green() == c.blue())
                return true;
    return false;
}

// Needs at least one fully black pixel, so grey edges alone do not count as text.
bool HasInk(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == Qt::black)
                return true;
    return false;
}

} // namespace

class PaletteViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyViewIsWhiteAndIgnoresClicks();
    void rowsShowSwatchesAndLabelsInColourOrder();
    void clickOpensTheSlotOfItsRow_data();
    void clickOpensTheSlotOfItsRow();
    void onlyOkRedrawsTheRowsLabel_data();
    void onlyOkRedrawsTheRowsLabel();
    void noteStepReassignsEverySlot_data();
    void noteStepReassignsEverySlot();
    void noteStepReturnsFrequenciesToNotesAndKeepsDisabledSlots();
    void noteStepThatIsNoIntegerIsReported_data();
    void noteStepThatIsNoIntegerIsReported();
    void tabReachesTheViewAfterTheButtons();
    void keysMoveTheSelectionAndEnterOpensIt_data();
    void keysMoveTheSelectionAndEnterOpensIt();
    void keysDoNothingWithoutColours();
    void slotsHeardFoldedBackAreMarked();

private:
    void OpenFiveColours();
    QImage Palette() { return m_pProgram->Find<QWidget>("PaintBox1")->grab().toImage(); }
    // The label of the row as the dialog's title shows it; the dialog is cancelled.
    QString LabelOfRow(int row);
    void TypeNoteStep(const QString& text);

    // The folder outlives the program in either way of destruction, here by order of declaration
    // and in cleanup by order of reset.
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
};

void PaletteViewTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
}

void PaletteViewTest::cleanup()
{
    m_pProgram.reset();
    m_pDir.reset();
}

void PaletteViewTest::OpenFiveColours()
{
    const QString path = m_pDir->filePath(QStringLiteral("five.bmp"));
    WriteBands(path, 10, 5, kFiveColours);
    m_pProgram->Open(path);
}

QString PaletteViewTest::LabelOfRow(int row)
{
    QString title;
    // Five pixels below the row's top is well inside it: row 1 is clicked at y 19. Rejecting the
    // dialog leaves the slot as it was, but the row stays selected.
    m_pProgram->ClickPalette(row * kRowHeight + 5, [&title](TColPropForm* dialog) {
        title = dialog->windowTitle();
        dialog->reject();
    });
    return title;
}

void PaletteViewTest::TypeNoteStep(const QString& text)
{
    auto* box = m_pProgram->Find<QLineEdit>("NoteStepEdit");
    box->setFocus();
    // With the old text selected, the first key replaces it. Backspace clears the box in the empty
    // case, where there would be no key to type.
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        QTest::keyClicks(box, text);
}

void PaletteViewTest::emptyViewIsWhiteAndIgnoresClicks()
{
    const QImage palette = Palette();
    // Covers both ends of the white area and the border between the first two rows, at 13 and 14.
    for (int y : {0, 13, 14, 200, 453})
        QCOMPARE(palette.pixelColor(50, y), QColor(Qt::white));
    // The last column and row are left to the window's background.
    QVERIFY(palette.pixelColor(kRight, 100) != QColor(Qt::white));
    QVERIFY(palette.pixelColor(50, 454) != QColor(Qt::white));

    QTest::mouseClick(m_pProgram->Find<QWidget>("PaintBox1"), Qt::LeftButton, {}, QPoint(50, 20));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void PaletteViewTest::rowsShowSwatchesAndLabelsInColourOrder()
{
    OpenFiveColours();
    const QImage palette = Palette();

    // The sixth row has no colour, so it must be white and without a label.
    for (int row = 0; row < 6; ++row) {
        const int top = row * kRowHeight;
        const QColor swatch = row < 5 ? ToQColor(kFiveColours[static_cast<std::size_t>(row)]) : QColor(Qt::white);
        // This and the next line take two opposite corners of the swatch, which spans x 5 to 14
        // and the lower 13 lines of its row.
        QCOMPARE(palette.pixelColor(5, top + 1), swatch);
        QCOMPARE(palette.pixelColor(14, top + kRowHeight - 1), swatch);
        // One white line above each swatch, and white on either side of it.
        QCOMPARE(palette.pixelColor(10, top), QColor(Qt::white));
        QCOMPARE(palette.pixelColor(4, top + 5), QColor(Qt::white));
        QCOMPARE(palette.pixelColor(15, top + 5), QColor(Qt::white));
        QCOMPARE(HasInk(palette, QRect(18, top, kRight - 18, kRowHeight)), row < 5);
    }
}

void PaletteViewTest::clickOpensTheSlotOfItsRow_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("slot");

    QTest::newRow("y 13 is the first row") << 13 << int(Qt::LeftButton) << 0;
    QTest::newRow("y 14 is the second row") << 14 << int(Qt::LeftButton) << 1;
    // 300 / 14 would be row 21, which has no colour; the click goes to the last used row, 4.
    QTest::newRow("below the used rows, the last used one") << 300 << int(Qt::LeftButton) << 4;
    QTest::newRow("a right click opens it as well") << 14 << int(Qt::RightButton) << 1;
}

void PaletteViewTest::clickOpensTheSlotOfItsRow()
{
    QFETCH(int, y);
    QFETCH(int, button);
    QFETCH(int, slot);
    OpenFiveColours();
    QString rgb;

    m_pProgram->ClickPalette(
        y,
        [&rgb](TColPropForm* dialog) {
            rgb = dialog->findChild<QLabel*>(QStringLiteral("RgbLabel"))->text();
            dialog->reject();
        },
        static_cast<Qt::MouseButton>(button));

    // The dialog's colour text identifies the slot, since each of the five colours is different.
    QCOMPARE(rgb, kFiveRgbTexts[slot]);
}

void PaletteViewTest::onlyOkRedrawsTheRowsLabel_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("redrawn");

    QTest::newRow("OK after disabling the tone") << "OkButton" << true;
    QTest::newRow("Cancel after disabling the tone") << "CancelButton" << false;
}

void PaletteViewTest::onlyOkRedrawsTheRowsLabel()
{
    QFETCH(QString, end);
    QFETCH(bool, redrawn);
    OpenFiveColours();
    const QImage before = Palette();

    m_pProgram->ClickPalette(kRowHeight + 5, [end](TColPropForm* dialog) {
        QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("EnabledCheckBox")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(end), Qt::LeftButton);
    });

    const QImage after = Palette();
    // Row 1 from x 15 to 109, which begins right after the swatch and leaves out the last column.
    const QRect label(15, kRowHeight, kRight - 15, kRowHeight);
    bool labelChanged = false;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            // Any difference outside the label fails at once and names its pixel. After Cancel not
            // even the label may differ, so the click must leave no visible selection behind
            // either.
            QVERIFY2(label.contains(x, y), qPrintable(QStringLiteral("changed at %1, %2").arg(x).arg(y)));
            labelChanged = true;
        }
    }
    QCOMPARE(labelChanged, redrawn);
    // Slot 1 lies one step of 6 semitones above C0, which is F#0.
    QCOMPARE(LabelOfRow(1), redrawn ? QStringLiteral("-disabled-") : QStringLiteral("Note F#0"));
}

void PaletteViewTest::noteStepReassignsEverySlot_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("typing 12 gives every row a C") << "12" << QStringList{"Note C0", "Note C1", "Note C2", "Note C3"};
    // Slot n gets n times the step above C0. With 7 that is 0, 7, 14 and 21 semitones: C0, G0, D1
    // and A1. The empty text tells the test to click the arrow instead of typing.
    QTest::newRow("the arrow from 6 to 7") << "" << QStringList{"Note C0", "Note G0", "Note D1", "Note A1"};
    QTest::newRow("a negative step counts down from C0") << "-1" << QStringList{"Note C0", "Note B-1", "Note A#-1"};
}

void PaletteViewTest::noteStepReassignsEverySlot()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, labels);
    OpenFiveColours();
    TMessageCapture messages; // A lone "-" is no integer yet.
    const QImage before = Palette();

    if (typed.isEmpty()) {
        auto* arrows = m_pProgram->Find<QWidget>("UpDown2");
        QTest::mouseClick(arrows->findChild<QWidget*>(QStringLiteral("UpButton")), Qt::LeftButton);
    } else {
        TypeNoteStep(typed);
    }

    // Compared before any row is clicked: the view has to redraw as soon as the step changes.
    QVERIFY(Palette() != before);
    for (int row = 0; row < labels.size(); ++row)
        QCOMPARE(LabelOfRow(row), labels[row]);
}

void PaletteViewTest::noteStepReturnsFrequenciesToNotesAndKeepsDisabledSlots()
{
    OpenFiveColours();
    m_pProgram->ClickPalette(5, [](TColPropForm* dialog) {
        // Clears the note choice, so that the slot takes the frequency typed below.
        QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("NoteCheckBox")), Qt::LeftButton);
        auto* frequency = dialog->findChild<QLineEdit*>(QStringLiteral("FreqEdit"));
        frequency->selectAll();
        QTest::keyClicks(frequency, QStringLiteral("441"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    });
    m_pProgram->ClickPalette(kRowHeight + 5, [](TColPropForm* dialog) {
        QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("EnabledCheckBox")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    });
    QCOMPARE(LabelOfRow(0), QStringLiteral("Freq. 441.00 Hz"));

    TypeNoteStep(QStringLiteral("12"));

    QCOMPARE(LabelOfRow(0), QStringLiteral("Note C0"));
    QCOMPARE(LabelOfRow(1), QStringLiteral("-disabled-"));
    // Slot 2 is still two steps of 12 above C0. A disabled slot keeps its place in the count.
    QCOMPARE(LabelOfRow(2), QStringLiteral("Note C2"));
}

void PaletteViewTest::noteStepThatIsNoIntegerIsReported_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");

    QTest::newRow("an emptied box") << "" << "'' is not a valid integer value";
    QTest::newRow("letters") << "abc" << "'abc' is not a valid integer value";
    // Its first key, 6, is a valid step and equal to the default, so the labels checked below stay
    // the same.
    QTest::newRow("a number with decimals") << "6.5" << "'6.5' is not a valid integer value";
}

void PaletteViewTest::noteStepThatIsNoIntegerIsReported()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    OpenFiveColours();
    TMessageCapture messages;

    TypeNoteStep(typed);

    QVERIFY(!messages.Boxes().empty());
    // Typing can raise a message for an unfinished text too, so only the last one is compared with
    // the complete text.
    QCOMPARE(messages.Texts().last(), message);
    QCOMPARE(messages.Boxes().back().Caption, std::string("Sonopix"));
    QCOMPARE(messages.Boxes().back().Icon, MessageBoxIcon::Error);
    QCOMPARE(LabelOfRow(1), QStringLiteral("Note F#0"));
    // Slot 4 at the old step of 6 is 24 semitones above C0, which is C2: the bad input changed no
    // tone.
    QCOMPARE(LabelOfRow(4), QStringLiteral("Note C2"));
}

void PaletteViewTest::tabReachesTheViewAfterTheButtons()
{
    OpenFiveColours();
    auto* exit = m_pProgram->Find<QPushButton>("CloseButton");
    exit->setFocus();
    // Taken with the focus on the button, as the picture without a selection that the later ones
    // are measured against.
    const QImage unfocused = Palette();

    QTest::keyClick(exit, Qt::Key_Tab);

    QCOMPARE(QApplication::focusWidget(), m_pProgram->Find<QWidget>("PaintBox1"));
    // The first row is selected, and shows it: its label area is no longer white on black.
    const QImage focused = Palette();
    QVERIFY(focused.pixelColor(60, 3) != unfocused.pixelColor(60, 3));
    // The second row must look as before, so the mark covers the first row only.
    QCOMPARE(focused.pixelColor(60, kRowHeight + 3), unfocused.pixelColor(60, kRowHeight + 3));
    // The selection is the keyboard's: it goes with the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(Palette(), unfocused);
}

void PaletteViewTest::keysMoveTheSelectionAndEnterOpensIt_data()
{
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("row");

    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    QTest::newRow("Enter at once opens the first row") << 0 << QList<int>{} << 0;
    QTest::newRow("two rows down") << 0 << QList<int>{down, down} << 2;
    QTest::newRow("down and up again") << 0 << QList<int>{down, down, up} << 1;
    QTest::newRow("up at the first row stays there") << 0 << QList<int>{up} << 0;
    QTest::newRow("down past the last used row stays on it")
        << 0 << QList<int>{down, down, down, down, down, down} << 4;
    QTest::newRow("other keys move nothing") << 0 << QList<int>{down, int(Qt::Key_Right), int(Qt::Key_A)} << 1;
    // Here row 3 is clicked first, and a single Up must lead to row 2, not back to the top.
    QTest::newRow("the keys go on from the row clicked last") << 3 << QList<int>{up} << 2;
}

void PaletteViewTest::keysMoveTheSelectionAndEnterOpensIt()
{
    QFETCH(int, clicked);
    QFETCH(QList<int>, keys);
    QFETCH(int, row);
    OpenFiveColours();
    // Has to come before the click on the starting row: it reads the title by clicking, and would
    // otherwise leave the expected row selected and spoil the test.
    const QString expectedTitle = LabelOfRow(row);
    // A click selects its row.
    LabelOfRow(clicked);
    // The dialogs have just closed, and keyboard focus takes effect only in an active window.
    m_pProgram->Activate();
    auto* view = m_pProgram->Find<QWidget>("PaintBox1");
    view->setFocus(Qt::TabFocusReason);
    for (int key : keys)
        QTest::keyClick(view, static_cast<Qt::Key>(key));
    // Only the selected row is marked.
    const QImage palette = Palette();
    // Samples one point near the right edge of each row, x 108, where an unselected row is white.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(palette.pixelColor(kRight - 2, i * kRowHeight + 3) != QColor(Qt::white), i == row);

    QString title, rgb;
    // Arranged before Return is pressed, since that key opens the modal dialog and comes back only
    // when it is closed.
    WhenModal<TColPropForm>([&](TColPropForm* dialog) {
        title = dialog->windowTitle();
        rgb = dialog->findChild<QLabel*>(QStringLiteral("RgbLabel"))->text();
        dialog->reject();
    });
    QTest::keyClick(view, Qt::Key_Return);

    QCOMPARE(title, expectedTitle);
    QCOMPARE(rgb, kFiveRgbTexts[row]);
}

void PaletteViewTest::keysDoNothingWithoutColours()
{
    auto* view = m_pProgram->Find<QWidget>("PaintBox1");
    view->setFocus(Qt::TabFocusReason);
    // Grabbed after the view has the focus, so that the comparison shows the effect of the keys
    // alone.
    const QImage before = Palette();

    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return})
        QTest::keyClick(view, key);

    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(Palette(), before);
}

void PaletteViewTest::slotsHeardFoldedBackAreMarked()
{
    // 24 colours: with the default note step slots 21 (F#10, 23679.64 Hz) to 23 lie above 22050 Hz.
    std::vector<TColor> colours;
    // The red part rises with i, so row n shows colour n + 1 and the slots follow the loop.
    for (int i = 1; i <= 24; ++i)
        colours.push_back(MakeColor(i * 10, 0, 0));
    const QString path = m_pDir->filePath(QStringLiteral("many.bmp"));
    WriteBands(path, 5, 24, colours);
    m_pProgram->Open(path);
    const QImage palette = Palette();
    for (int row = 0; row < 24; ++row) {
        // Starts to the right of the swatches: these are shades of red themselves and would pass
        // for the mark.
        const QRect label(18, row * kRowHeight, kRight - 18, kRowHeight);
        QVERIFY2(HasInk(palette, label), qPrintable(QString::number(row)));
        // Slot 20 is C10 at about 16744 Hz, still below the limit. Slot 21 is the first one above
        // it, so the marks must begin exactly there.
        QVERIFY2(HasRedInk(palette, label) == (row >= 21), qPrintable(QString::number(row)));
    }
    // 22 steps of 6 semitones make 132, eleven octaves above C0. The label names the tone as set,
    // not the one heard after folding.
    QCOMPARE(LabelOfRow(22), QStringLiteral("Note C11"));

    TypeNoteStep(QStringLiteral("1"));
    // At a step of 1 the highest slot, 23, is only B1, so every mark must go. The area covers the
    // labels of all 24 rows at once.
    QVERIFY(!HasRedInk(Palette(), QRect(18, 0, kRight - 18, 24 * kRowHeight)));
}

// Gives back Qt Test's count of failures, so 0 means that the whole class passed.
int RunPaletteViewTests(int argc, char** argv)
{
    PaletteViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PaletteViewTest.moc"
