/*
 * Drives the program with simulated mouse and key input and checks the spectrum window by its
 * messages, its readout and the pixels of a grabbed picture. Each test begins with a two-colour
 * picture whose tones are already set but which is not yet converted. Most tests then convert it,
 * open the window by a double click, wait for the background computation and make a change.
 * Expected times and frequencies are turned into pixel positions by the view's own geometry, so
 * the checks do not depend on the window's layout. The main form owns the spectrum form, and the
 * tests look it up there again whenever they need it.
 */
#include "AppTestSupport.h"
#include "AppTests.h"

#include "app/TColPropForm.h"
#include "app/TScaleForm.h"
#include "app/TSpectrumForm.h"
#include "app/TSpectrumView.h"
#include "qt/TImage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>

namespace {

// A click at row * 14 + 5 lands inside the row: y = 5 for the first colour and y = 19 for the
// second.
constexpr int kRowHeight = 14; // of the palette view
constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);
constexpr double kDurationS = 5.0;
const QString kNoSound = QStringLiteral("There is no sound to show.");

// Opens a picture whose left half is red and right half green; red sounds 440 Hz and green
// 1000 Hz, set as free frequencies through the palette.
void OpenRedThenGreen(TProgramFixture& program, const QString& path)
{
    // Of the 200 columns, 0 to 99 are red and 100 to 199 green, so the colour changes halfway
    // through the sound, at 2.5 s of 5 s.
    WritePicture(path, 200, 50, [](int x, int) { return x < 100 ? kRed : kGreen; });
    program.Open(path);
    const struct {
        int row;
        const char* frequency;
    } tones[] = {{0, "440"}, {1, "1000"}};
    for (const auto& tone : tones) {
        program.ClickPalette(tone.row * kRowHeight + 5, [&tone](TColPropForm* dialog) {
            QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("NoteCheckBox")), Qt::LeftButton);
            auto* frequency = dialog->findChild<QLineEdit*>(QStringLiteral("FreqEdit"));
            // Selecting the old text first makes the typed digits replace it instead of being
            // added to it.
            frequency->selectAll();
            QTest::keyClicks(frequency, QString::fromLatin1(tone.frequency));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
    }
}

// Weighted brightness from 0 to 255. The weights favour green as the eye does: pure green gives
// about 182, pure red 54 and pure blue 18, so a plain sum of the components would order colours
// differently.
double Lightness(QColor colour)
{
    return 0.2126 * colour.red() + 0.7152 * colour.green() + 0.0722 * colour.blue();
}

// The pixel row of the brightest pixel of the plot's column x.
int BrightestY(const QImage& image, const QRect& plot, int x)
{
    // The strict comparison below keeps the topmost of equally bright pixels, so a column of one
    // even colour gives the plot's top row.
    int brightest = plot.top();
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
        if (Lightness(image.pixelColor(x, y)) > Lightness(image.pixelColor(x, brightest)))
            brightest = y;
    }
    return brightest;
}

// A tone mapping of all 32 slots: by slot, red (slot 0) takes A5 and green (slot 1) A3; by
// colour, red takes E5 and green E3 from the slots that hold their colours.
void WriteMapping(const QString& path)
{
    QByteArray text = "kind = \"sonopix tone mapping\"\nversion = 1\n";
    for (int slot = 0; slot < 32; ++slot) {
        // Slots 0 and 1 carry colours that are neither red nor green, while red and green sit in
        // slots 5 and 6 with other notes. Loading by slot and loading by colour therefore give
        // different tones, and a mix-up of the two shows. The remaining slots have no colour line
        // at all and take C0.
        const char* colour = slot == 0 ? "#0000FF" : slot == 1 ? "#123456" : slot == 5 ? "#FF0000" : slot == 6 ? "#00FF00" : nullptr;
        const char* note = slot == 0 ? "A5" : slot == 1 ? "A3" : slot == 5 ? "E5" : slot == 6 ? "E3" : "C0";
        text += "\n[[slot]]\nindex = " + QByteArray::number(slot) + "\n";
        if (colour)
            text += QByteArray("color = \"") + colour + "\"\n";
        text += QByteArray("note = \"") + note + "\"\nenabled = true\n";
    }
    // The local file object flushes and closes when the function returns, so the mapping is
    // complete on disk before a dialog opens it.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

// Finds the name field by the object name it has in Qt's own widget dialog, so it needs that
// dialog and not a native one of the platform. Return then accepts the path.
void TypeInto(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

} // namespace

// Qt Test runs every private slot as a test, except init, cleanup and the _data functions. It
// calls init and cleanup around each data row too, so no row sees the palette, sound or window of
// the row before.
class SpectrumWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void doubleClickOnTheWaveformOpensTheSpectrumWhileItIsComputed();
    void eachColourSoundsWhereThePaletteSays();
    void aStereoSoundShowsItsColoursOverItsWholeLength();
    void markersFollowThePalette_data();
    void markersFollowThePalette();
    void readoutShowsTimeFrequencyAndNearestNote_data();
    void readoutShowsTimeFrequencyAndNearestNote();
    void spectrumFollowsTheSound();
    void escClosesTheSpectrumWindowOnly();
    void followsEveryChangeOfTonesAndSound_data();
    void followsEveryChangeOfTonesAndSound();

private:
    QString PathOf(const QString& name) const { return m_pDir->filePath(name); }
    // Null until the window has been opened for the first time. A closed window is still found,
    // because the search does not look at visibility.
    TSpectrumForm* SpectrumForm() { return m_pProgram->Form().findChild<TSpectrumForm*>(); }
    // Converts the picture, opens the spectrum by a double click and waits until it is shown.
    TSpectrumView* ConvertAndShow();
    // Makes the change that a row of followsEveryChangeOfTonesAndSound names.
    void MakeChange(const QString& change);
    // The action's handler runs inside this call. A handler for a modal dialog that the action
    // opens must therefore be set up beforehand.
    void Trigger(const char* action) { m_pProgram->Form().findChild<QAction*>(QString::fromLatin1(action))->trigger(); }
    // Renders the view at once, without waiting for a pending paint event. The image has the
    // view's own coordinates at a device pixel ratio of 1, so positions from the geometry can
    // index it directly.
    QImage Grab() { return SpectrumForm()->View()->grab().toImage(); }

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
};

void SpectrumWindowTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
    OpenRedThenGreen(*m_pProgram, PathOf(QStringLiteral("halves.bmp")));
}

// The program goes first, so that the directory with the files it opened outlives it. Destroying
// the directory object deletes those files.
void SpectrumWindowTest::cleanup()
{
    m_pProgram.reset();
    m_pDir.reset();
}

// Returns null if no window opened or if the spectrum took longer than 10 s, and callers must
// check for that. QVERIFY cannot be used here, since it leaves the function by a return without a
// value.
TSpectrumView* SpectrumWindowTest::ConvertAndShow()
{
    m_pProgram->Convert();
    QTest::mouseDClick(m_pProgram->Find<TImage>("ResImage"), Qt::LeftButton);
    TSpectrumForm* form = SpectrumForm();
    if (!form)
        return nullptr;
    TSpectrumView* view = form->View();
    if (!QTest::qWaitFor([view] { return view->HasSpectrum(); }, 10000))
        return nullptr;
    return view;
}

void SpectrumWindowTest::doubleClickOnTheWaveformOpensTheSpectrumWhileItIsComputed()
{
    m_pProgram->Convert();
    // The conversion alone must not create the window; it first exists after the double click.
    QVERIFY(!SpectrumForm());

    QTest::mouseDClick(m_pProgram->Find<TImage>("ResImage"), Qt::LeftButton);

    TSpectrumForm* form = SpectrumForm();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QVERIFY(form->isWindow());
    QCOMPARE(form->windowTitle(), QStringLiteral("Spectrum"));
    // The double click has returned to the event loop before the spectrum is there.
    QCOMPARE(form->View()->Message(), QStringLiteral("Computing the spectrum\u2026"));
    QVERIFY(!form->View()->HasSpectrum());
    QTRY_VERIFY_WITH_TIMEOUT(form->View()->HasSpectrum(), 10000);
    QVERIFY(!form->IsComputing());
    // 200 columns: 199 steps of 1108 samples.
    QCOMPARE(form->View()->DurationS(), 199 * 1108 / 44100.0);

    // A second double click, or the menu's call, brings the same window back.
    form->close();
    m_pProgram->Form().ShowSpectrum();
    // The same pointer shows that closing only hides the window and that reopening creates no
    // second one.
    QCOMPARE(SpectrumForm(), form);
    QVERIFY(form->isVisible());
}

void SpectrumWindowTest::eachColourSoundsWhereThePaletteSays()
{
    TSpectrumView* view = ConvertAndShow();
    QVERIFY(view);
    const QImage image = Grab();
    const TSpectrumGeometry geometry = view->Geometry();
    const QRect plot = geometry.Plot();
    const struct {
        double timeS;
        double frequencyHz;
    } cases[] = {{0.5, 440.0}, {2.0, 440.0}, {3.0, 1000.0}, {4.5, 1000.0}};
    for (const auto& c : cases) {
        // Two moments are read on each side of the colour change at 2.5 s. The brightest pixel may
        // lie up to two rows from the tone's exact row.
        const int x = geometry.XOf(c.timeS, view->DurationS());
        QVERIFY2(std::abs(BrightestY(image, plot, x) - geometry.YOf(c.frequencyHz)) <= 2,
                 qPrintable(QStringLiteral("%1 s").arg(c.timeS)));
    }
    // The tone markers beside the plot, in the tones' colours.
    const int stripX = geometry.MarkerStrip().center().x();
    QCOMPARE(image.pixelColor(stripX, geometry.YOf(440.0)), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(stripX, geometry.YOf(1000.0)), QColor(0, 255, 0));
}

// Red panned hard left in its dialog: the spectrum is of both channels heard together, over the
// sound's own five seconds.
void SpectrumWindowTest::aStereoSoundShowsItsColoursOverItsWholeLength()
{
    // y = 5 is in the first palette row, which holds red.
    m_pProgram->ClickPalette(5, [](TColPropForm* dialog) {
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("PanBox"))->setValue(-1.0);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    });
    TSpectrumView* view = ConvertAndShow();
    QVERIFY(view);
    // A stereo buffer holds two samples for each moment, so taking samples for frames would give
    // about 10 s here.
    QVERIFY(std::abs(view->DurationS() - 5.0) < 0.01);
    const QImage image = Grab();
    const TSpectrumGeometry geometry = view->Geometry();
    for (const auto& [timeS, frequencyHz] : {std::pair{0.5, 440.0}, std::pair{4.5, 1000.0}}) {
        const int x = geometry.XOf(timeS, view->DurationS());
        QVERIFY2(std::abs(BrightestY(image, geometry.Plot(), x) - geometry.YOf(frequencyHz)) <= 2,
                 qPrintable(QStringLiteral("%1 s").arg(timeS)));
    }
}

void SpectrumWindowTest::markersFollowThePalette_data()
{
    QTest::addColumn<QString>("noteStep");
    QTest::addColumn<bool>("disableGreen");
    QTest::addColumn<double>("redHz");
    QTest::addColumn<double>("greenHz");

    // An empty note step leaves the field untouched, and a green frequency of 0 means that no
    // green mark may appear. A step of 12 semitones is an octave, which doubles the frequency from
    // 16.352 to 32.703 Hz.
    QTest::newRow("as set: 440 and 1000 Hz") << QString() << false << 440.0 << 1000.0;
    QTest::newRow("Note Step 12: C0 and C1") << QStringLiteral("12") << false << 16.352 << 32.703;
    QTest::newRow("green disabled: red alone") << QString() << true << 440.0 << 0.0;
}

void SpectrumWindowTest::markersFollowThePalette()
{
    QFETCH(QString, noteStep);
    QFETCH(bool, disableGreen);
    QFETCH(double, redHz);
    QFETCH(double, greenHz);
    // The window is opened before the palette changes, so the marks have to follow in a view that
    // is already showing.
    TSpectrumView* view = ConvertAndShow();
    QVERIFY(view);

    if (!noteStep.isEmpty()) {
        auto* edit = m_pProgram->Find<QLineEdit>("NoteStepEdit");
        edit->selectAll();
        QTest::keyClicks(edit, noteStep);
    }
    if (disableGreen) {
        // The second palette row, at y = 19, holds green.
        m_pProgram->ClickPalette(kRowHeight + 5, [](TColPropForm* dialog) {
            QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("EnabledCheckBox")), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
    }

    const QImage image = Grab();
    const TSpectrumGeometry geometry = view->Geometry();
    const QRect strip = geometry.MarkerStrip();
    int red = 0;
    int green = 0;
    // Counts the exactly red and exactly green pixels down the middle of the strip. Only a count
    // over the whole height can show that a mark is absent; a single pixel can only show that one
    // is at its place.
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        const QColor colour = image.pixelColor(strip.center().x(), y);
        red += colour == QColor(255, 0, 0);
        green += colour == QColor(0, 255, 0);
    }
    QVERIFY(red > 0);
    QCOMPARE(image.pixelColor(strip.center().x(), geometry.YOf(redHz)), QColor(255, 0, 0));
    if (greenHz > 0.0)
        QCOMPARE(image.pixelColor(strip.center().x(), geometry.YOf(greenHz)), QColor(0, 255, 0));
    else
        QCOMPARE(green, 0);
}

void SpectrumWindowTest::readoutShowsTimeFrequencyAndNearestNote_data()
{
    QTest::addColumn<double>("timeS");
    QTest::addColumn<double>("frequencyHz");
    QTest::addColumn<QString>("note");

    QTest::newRow("A4 early") << 1.25 << 440.0 << QStringLiteral("A4");
    QTest::newRow("B5 late") << 4.0 << 987.77 << QStringLiteral("B5");
    // 16.5 Hz is not a note's exact pitch: it lies about 16 cents above C0 (16.352 Hz), so the
    // readout has to pick the nearest note.
    QTest::newRow("C0 at the bottom") << 0.5 << 16.5 << QStringLiteral("C0");
}

void SpectrumWindowTest::readoutShowsTimeFrequencyAndNearestNote()
{
    QFETCH(double, timeS);
    QFETCH(double, frequencyHz);
    QFETCH(QString, note);
    TSpectrumView* view = ConvertAndShow();
    QVERIFY(view);
    const TSpectrumGeometry geometry = view->Geometry();
    const QPoint at(geometry.XOf(timeS, view->DurationS()), geometry.YOf(frequencyHz));
    // Makes sure the point is over the plot, since elsewhere the readout shows the hint and the
    // checks below would fail for the wrong reason.
    QVERIFY(geometry.Plot().contains(at));

    QTest::mouseMove(view, at);

    // "1.25 s  440.0 Hz  A4", to within a pixel of time and of frequency.
    const QStringList parts = SpectrumForm()->ReadoutText().split(QStringLiteral("  "));
    QCOMPARE(parts.size(), 3);
    QVERIFY(parts[0].endsWith(QStringLiteral(" s")));
    QVERIFY(parts[1].endsWith(QStringLiteral(" Hz")));
    const double pixelS = view->DurationS() / geometry.Plot().width();
    // One pixel of time allows for the rounding of the mouse position, and 0.005 s for the
    // rounding of the text to two decimals.
    QVERIFY(std::abs(parts[0].chopped(2).toDouble() - timeS) <= pixelS + 0.005);
    // The error is measured in octaves, so it is equally strict at every pitch: 0.02 octave is 24
    // cents, or about 6 Hz at 440 Hz.
    QVERIFY(std::abs(std::log2(parts[1].chopped(3).toDouble() / frequencyHz)) < 0.02);
    QCOMPARE(parts[2], note);

    // A point near the view's corner, outside the plot, must bring the hint back in place of the
    // last reading.
    QTest::mouseMove(view, QPoint(2, 2));
    QCOMPARE(SpectrumForm()->ReadoutText(),
             QStringLiteral("Move the mouse or the arrow keys over the spectrum to read time, frequency and note."));
}

void SpectrumWindowTest::spectrumFollowsTheSound()
{
    TSpectrumView* view = ConvertAndShow();
    QVERIFY(view);
    const double firstDurationS = view->DurationS();

    // Another picture, replacing the unsaved sound: its sound is not made yet.
    TMessageCapture messages;
    // The answer has to be ready before the picture is opened, because the question comes up
    // during that call.
    messages.Answer(AnswerYes);
    OpenRedThenGreen(*m_pProgram, PathOf(QStringLiteral("again.bmp")));
    QCOMPARE(view->Message(), kNoSound);
    QVERIFY(!view->HasSpectrum());

    // A longer conversion replaces it.
    auto* duration = m_pProgram->Find<QLineEdit>("DurationEdit");
    duration->selectAll();
    QTest::keyClicks(duration, QStringLiteral("10"));
    m_pProgram->Convert();
    QTRY_VERIFY_WITH_TIMEOUT(view->HasSpectrum(), 10000);
    // Ten seconds against five is a factor of about 2; 1.9 leaves room for a length cut to whole
    // steps.
    QVERIFY(view->DurationS() > 1.9 * firstDurationS);

    // A closed window is not kept up to date, but shows the sound of the moment when it opens again.
    SpectrumForm()->close();
    // The ten-second sound is unsaved as well, so the question comes again and needs another
    // answer.
    messages.Answer(AnswerYes);
    OpenRedThenGreen(*m_pProgram, PathOf(QStringLiteral("third.bmp")));
    // The old spectrum is still held after the sound has gone, which shows that the closed window
    // was left alone. Reopening it replaces the spectrum with the message at once, without a wait.
    QVERIFY(view->HasSpectrum());
    m_pProgram->Form().ShowSpectrum();
    QCOMPARE(view->Message(), kNoSound);
}

void SpectrumWindowTest::escClosesTheSpectrumWindowOnly()
{
    TMessageCapture messages;
    TSpectrumView* view = ConvertAndShow();
    QVERIFY(view);
    // Qt gives window shortcuts only to the active window, so the key must wait until this one is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(SpectrumForm()));

    QTest::keyClick(view, Qt::Key_Escape);

    QVERIFY(!SpectrumForm()->isVisible());
    QVERIFY(m_pProgram->Form().isVisible());
    // The converted sound is unsaved, so an empty list also shows that Esc raised no question
    // about it.
    QVERIFY(messages.Boxes().empty());
}

void SpectrumWindowTest::MakeChange(const QString& change)
{
    if (change == QLatin1String("note step")) {
        auto* edit = m_pProgram->Find<QLineEdit>("NoteStepEdit");
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("12"));
    } else if (change == QLatin1String("colour dialog")) {
        // The note check box is not clicked here: init has already switched red to a free
        // frequency, and another click would switch it back.
        m_pProgram->ClickPalette(5, [](TColPropForm* dialog) {
            auto* frequency = dialog->findChild<QLineEdit*>(QStringLiteral("FreqEdit"));
            frequency->selectAll();
            QTest::keyClicks(frequency, QStringLiteral("880"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
    } else if (change == QLatin1String("scale")) {
        // The handler is set up before Trigger, since the dialog opens within that call. With C4
        // as the lowest note of C major, red gets C4 (261.626 Hz) and green the next note of the
        // scale, D4 (293.665 Hz).
        WhenModal<TScaleForm>([](TScaleForm* dialog) {
            dialog->findChild<QComboBox*>(QStringLiteral("KeyComboBox"))->setCurrentText(QStringLiteral("C"));
            dialog->findChild<QComboBox*>(QStringLiteral("KindComboBox"))->setCurrentText(QStringLiteral("major"));
            dialog->findChild<QComboBox*>(QStringLiteral("LowestNoteComboBox"))->setCurrentText(QStringLiteral("C"));
            dialog->findChild<QSpinBox*>(QStringLiteral("LowestOctaveSpinBox"))->setValue(4);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
        Trigger("ScaleAction");
    } else if (change.startsWith(QLatin1String("load mapping"))) {
        const QString mapping = PathOf(QStringLiteral("tones.toml"));
        WriteMapping(mapping);
        WhenModal<QFileDialog>([mapping](QFileDialog* dialog) { TypeInto(dialog, mapping); });
        // Both mapping changes load the same file; only the end of the name decides whether slots
        // or colours are matched.
        Trigger(change.endsWith(QLatin1String("by colour")) ? "LoadMappingByColourAction" : "LoadMappingAction");
    } else if (change == QLatin1String("new picture")) {
        const QString path = PathOf(QStringLiteral("green.bmp"));
        WritePicture(path, 50, 20, [](int, int) { return kGreen; });
        TMessageCapture messages;
        messages.Answer(AnswerYes); // the converted sound is not saved: replace it
        m_pProgram->Open(path);
    } else if (change == QLatin1String("open sound")) {
        const QString path = PathOf(QStringLiteral("sound.wav"));
        m_pProgram->Save(path);
        // A failure here leaves only this helper. The test is marked as failed, but its caller
        // goes on with its own checks.
        QVERIFY(m_pProgram->Form().OpenFile(path));
    }
    m_pProgram->Activate();
}

// Wherever the tones or the sound change, an open spectrum window shows the change at once:
// the tone marks of the palette as it is now, and the sound of the moment.
void SpectrumWindowTest::followsEveryChangeOfTonesAndSound_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<double>("redHz");   // 0: no red mark
    QTest::addColumn<double>("greenHz"); // 0: no green mark
    QTest::addColumn<bool>("sound");     // a spectrum (of the old sound or a loaded one) is shown

    QTest::newRow("Note Step 12: C0 and C1") << QStringLiteral("note step") << 16.352 << 32.703 << true;
    QTest::newRow("the colour dialog: red at 880 Hz") << QStringLiteral("colour dialog") << 880.0 << 1000.0 << true;
    QTest::newRow("Scale: C major from C4") << QStringLiteral("scale") << 261.626 << 293.665 << true;
    QTest::newRow("Load mapping: A5 and A3 by slot") << QStringLiteral("load mapping") << 880.0 << 220.0 << true;
    QTest::newRow("Load mapping by colour: E5 and E3") << QStringLiteral("load mapping by colour") << 659.255
                                                       << 164.814 << true;
    // Green had 1000 Hz in the second slot. As the only colour it moves to the first slot and is
    // expected at the 440 Hz set there, so the tone belongs to the slot and not to the colour.
    QTest::newRow("a new picture: green alone, in the first slot, no sound yet") << QStringLiteral("new picture") << 0.0
                                                                                 << 440.0 << false;
    QTest::newRow("Open sound: no palette, the sound's spectrum") << QStringLiteral("open sound") << 0.0 << 0.0 << true;
}

void SpectrumWindowTest::followsEveryChangeOfTonesAndSound()
{
    QFETCH(QString, change);
    QFETCH(double, redHz);
    QFETCH(double, greenHz);
    QFETCH(bool, sound);
    TSpectrumView* view = ConvertAndShow();
    QVERIFY(view);

    MakeChange(change);
    if (sound) {
        // After a change of tones the spectrum is already there and this passes at once; after
        // opening a sound it may first have to be computed.
        QTRY_VERIFY_WITH_TIMEOUT(view->HasSpectrum(), 10000);
    } else {
        QCOMPARE(view->Message(), kNoSound);
        QVERIFY(!view->HasSpectrum());
    }

    const QImage image = Grab();
    const TSpectrumGeometry geometry = view->Geometry();
    const QRect strip = geometry.MarkerStrip();
    int red = 0;
    int green = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        const QColor colour = image.pixelColor(strip.center().x(), y);
        red += colour == QColor(255, 0, 0);
        green += colour == QColor(0, 255, 0);
    }
    // A frequency above 0 must have its mark at exactly that row. For 0 the colour must not occur
    // anywhere in the strip.
    for (const auto& [hz, count, colour] : {std::tuple{redHz, red, QColor(255, 0, 0)}, std::tuple{greenHz, green, QColor(0, 255, 0)}}) {
        if (hz > 0.0)
            QCOMPARE(image.pixelColor(strip.center().x(), geometry.YOf(hz)), colour);
        else
            QCOMPARE(count, 0);
    }
}

// Returns the value of qExec, which is 0 when all tests pass and otherwise the number of failures.
int RunSpectrumWindowTests(int argc, char** argv)
{
    SpectrumWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SpectrumWindowTest.moc"
