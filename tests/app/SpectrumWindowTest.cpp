#include "AppTestSupport.h"
#include "AppTests.h"

#include "app/TSpectrumForm.h"
#include "app/TSpectrumView.h"
#include "qt/TImage.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

constexpr int kRowHeight = 14; // of the palette view
constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);
constexpr double kDurationS = 5.0;
const QString kNoSound = QStringLiteral("There is no sound to show.");

// Opens a picture whose left half is red and right half green; red sounds 440 Hz and green
// 1000 Hz, set as free frequencies through the palette.
void OpenRedThenGreen(TProgramFixture& program, const QString& path)
{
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
            frequency->selectAll();
            QTest::keyClicks(frequency, QString::fromLatin1(tone.frequency));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
    }
}

double Lightness(QColor colour)
{
    return 0.2126 * colour.red() + 0.7152 * colour.green() + 0.0722 * colour.blue();
}

// The pixel row of the brightest pixel of the plot's column x.
int BrightestY(const QImage& image, const QRect& plot, int x)
{
    int brightest = plot.top();
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
        if (Lightness(image.pixelColor(x, y)) > Lightness(image.pixelColor(x, brightest)))
            brightest = y;
    }
    return brightest;
}

} // namespace

class SpectrumWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void doubleClickOnTheWaveformOpensTheSpectrumWhileItIsComputed();
    void eachColourSoundsWhereThePaletteSays();
    void markersFollowThePalette_data();
    void markersFollowThePalette();
    void readoutShowsTimeFrequencyAndNearestNote_data();
    void readoutShowsTimeFrequencyAndNearestNote();
    void spectrumFollowsTheSound();
    void escClosesTheSpectrumWindowOnly();

private:
    QString PathOf(const QString& name) const { return m_pDir->filePath(name); }
    TSpectrumForm* SpectrumForm() { return m_pProgram->Form().findChild<TSpectrumForm*>(); }
    // Converts the picture, opens the spectrum by a double click and waits until it is shown.
    TSpectrumView* ConvertAndShow();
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

void SpectrumWindowTest::cleanup()
{
    m_pProgram.reset();
    m_pDir.reset();
}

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
        const int x = geometry.XOf(c.timeS, view->DurationS());
        QVERIFY2(std::abs(BrightestY(image, plot, x) - geometry.YOf(c.frequencyHz)) <= 2,
                 qPrintable(QStringLiteral("%1 s").arg(c.timeS)));
    }
    // The tone markers beside the plot, in the tones' colours.
    const int stripX = geometry.MarkerStrip().center().x();
    QCOMPARE(image.pixelColor(stripX, geometry.YOf(440.0)), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(stripX, geometry.YOf(1000.0)), QColor(0, 255, 0));
}

void SpectrumWindowTest::markersFollowThePalette_data()
{
    QTest::addColumn<QString>("noteStep");
    QTest::addColumn<bool>("disableGreen");
    QTest::addColumn<double>("redHz");
    QTest::addColumn<double>("greenHz");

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
    TSpectrumView* view = ConvertAndShow();
    QVERIFY(view);

    if (!noteStep.isEmpty()) {
        auto* edit = m_pProgram->Find<QLineEdit>("NoteStepEdit");
        edit->selectAll();
        QTest::keyClicks(edit, noteStep);
    }
    if (disableGreen) {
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
    QVERIFY(geometry.Plot().contains(at));

    QTest::mouseMove(view, at);

    // "1.25 s  440.0 Hz  A4", to within a pixel of time and of frequency.
    const QStringList parts = SpectrumForm()->ReadoutText().split(QStringLiteral("  "));
    QCOMPARE(parts.size(), 3);
    QVERIFY(parts[0].endsWith(QStringLiteral(" s")));
    QVERIFY(parts[1].endsWith(QStringLiteral(" Hz")));
    const double pixelS = view->DurationS() / geometry.Plot().width();
    QVERIFY(std::abs(parts[0].chopped(2).toDouble() - timeS) <= pixelS + 0.005);
    QVERIFY(std::abs(std::log2(parts[1].chopped(3).toDouble() / frequencyHz)) < 0.02);
    QCOMPARE(parts[2], note);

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
    messages.Answer(IDYES);
    OpenRedThenGreen(*m_pProgram, PathOf(QStringLiteral("again.bmp")));
    QCOMPARE(view->Message(), kNoSound);
    QVERIFY(!view->HasSpectrum());

    // A longer conversion replaces it.
    auto* duration = m_pProgram->Find<QLineEdit>("DurationEdit");
    duration->selectAll();
    QTest::keyClicks(duration, QStringLiteral("10"));
    m_pProgram->Convert();
    QTRY_VERIFY_WITH_TIMEOUT(view->HasSpectrum(), 10000);
    QVERIFY(view->DurationS() > 1.9 * firstDurationS);

    // A closed window is not kept up to date, but shows the sound of the moment when it opens again.
    SpectrumForm()->close();
    messages.Answer(IDYES);
    OpenRedThenGreen(*m_pProgram, PathOf(QStringLiteral("third.bmp")));
    QVERIFY(view->HasSpectrum());
    m_pProgram->Form().ShowSpectrum();
    QCOMPARE(view->Message(), kNoSound);
}

void SpectrumWindowTest::escClosesTheSpectrumWindowOnly()
{
    TMessageCapture messages;
    TSpectrumView* view = ConvertAndShow();
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowActive(SpectrumForm()));

    QTest::keyClick(view, Qt::Key_Escape);

    QVERIFY(!SpectrumForm()->isVisible());
    QVERIFY(m_pProgram->Form().isVisible());
    QVERIFY(messages.Boxes().empty());
}

int RunSpectrumWindowTests(int argc, char** argv)
{
    SpectrumWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SpectrumWindowTest.moc"
