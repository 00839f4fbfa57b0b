#include "AppTestSupport.h"
#include "AppTests.h"
#include "app/TColPropForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <cstdlib>

namespace {

constexpr int kWidth = 320;
// 5 s at 44100 samples per second over the 319 steps between 320 columns: 691 each.
constexpr int kSamplesPerColumn = 691;
constexpr int kTotal = (kWidth - 1) * kSamplesPerColumn;
constexpr int kNoKey = -1;
// How far the conversion may run ahead of the window: 32 columns and the one it is converting.
constexpr int kMostColumnsAhead = 33;

const std::vector<TColor> kColours = {MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(0, 0, 255)};

// While it lives, the window's thread is busy 20 ms at a time, as on a loaded machine: the
// conversion then runs as far ahead of the window as it may, and the bar moves in several steps
// whatever the machine's speed.
class TSlowWindow {
public:
    TSlowWindow()
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [] { QThread::msleep(20); });
        m_Timer.start(1);
    }

private:
    QTimer m_Timer;
};

// The index after the last sample that is not 0.
int EndOfSound(const std::vector<short>& samples)
{
    // Searches from the back. For {5, 0, 7, 0, 0} it stops at the 7, and the distance to rend() is
    // 3, the index after it. Empty or wholly silent input gives 0.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), [](short s) { return s != 0; });
    return static_cast<int>(samples.rend() - last);
}

// Queues a click instead of delivering it at once as QTest::mouseClick does, so that it is still
// waiting when the conversion starts. The event queue takes ownership of the events.
void PostClick(QWidget* widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(widget, new QMouseEvent(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                             : Qt::NoButton,
                                                            Qt::NoModifier));
}

} // namespace

class ConversionTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void conversionDrawsTheWaveformAndEnablesPlayAndSave();
    void progressBarFollowsTheColumnsOnceAFrame();
    void keysDuringTheConversion_data();
    void keysDuringTheConversion();
    void clicksWaitUntilTheConversionEnds();
    void refusalIsShownAndChangesNothing_data();
    void refusalIsShownAndChangesNothing();
    void saveDialogOffersTheWaveFileNamedAfterThePicture();
    void savedSoundReadsBackAsConverted();
    void saveBeforeAnyConversionOfThisPictureWritesNothing();
    void aPanFromTheColourDialogAndAFadeFromTheMenuGiveAFadedStereoSound();

private:
    QString PathOf(const QString& name) const { return m_pDir->filePath(name); }
    void OpenPicture(int width = kWidth);
    bool Enabled(const char* button) { return m_pProgram->Find<QPushButton>(button)->isEnabled(); }
    TWaveFile ConvertAndSave(const QString& name);

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
};

void ConversionTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
}

void ConversionTest::cleanup()
{
    m_pProgram.reset();
    m_pDir.reset();
}

// The stripes are 4 pixels wide and repeat every 12, so the 30 rows of any column hold all three
// colours: column 0 has red in rows 0 to 3, green in 4 to 7 and blue in 8 to 11. Opening again
// overwrites the same file.
void ConversionTest::OpenPicture(int width)
{
    // Three colours in diagonal stripes, so that every column sounds.
    WritePicture(PathOf(QStringLiteral("stripes.bmp")), width, 30,
                 [](int x, int y) { return kColours[static_cast<std::size_t>((x + y) / 4 % 3)]; });
    m_pProgram->Open(PathOf(QStringLiteral("stripes.bmp")));
}

// Slot 0 panned hard left in its dialog, a fade of 50 ms chosen from the Tones menu.
void ConversionTest::aPanFromTheColourDialogAndAFadeFromTheMenuGiveAFadedStereoSound()
{
    OpenPicture();
    m_pProgram->ClickPalette(5, [](TColPropForm* dialog) {
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("PanBox"))->setValue(-1.0);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    });
    WhenModal<QInputDialog>([](QInputDialog* dialog) {
        dialog->setIntValue(50);
        dialog->accept();
    });
    m_pProgram->Form().findChild<QAction*>(QStringLiteral("FadeAction"))->trigger();

    const TWaveFile sound = ConvertAndSave(QStringLiteral("stereo"));

    QVERIFY(sound.Ok);
    QCOMPARE(sound.Channels, 2);
    QCOMPARE(static_cast<int>(sound.Samples.size()), 2 * kTotal);
    std::vector<short> left, right;
    for (std::size_t i = 0; i < sound.Samples.size(); i += 2) {
        left.push_back(sound.Samples[i]);
        right.push_back(sound.Samples[i + 1]);
    }
    QVERIFY(left != right);
    // Faded in and out: the first and last millisecond stay near silence, the middle is loud.
    const auto peak = [](const std::vector<short>& samples, std::size_t first, std::size_t count) {
        int largest = 0;
        for (std::size_t i = first; i < first + count; ++i)
            largest = std::max(largest, std::abs(static_cast<int>(samples[i])));
        return largest;
    };
    for (const std::vector<short>* channel : {&left, &right}) {
        QVERIFY(peak(*channel, 0, 44) < 100);
        QVERIFY(peak(*channel, channel->size() - 44, 44) < 100);
        QVERIFY(peak(*channel, channel->size() / 2 - 2205, 4410) > 3000);
    }
}

// Needs an open picture. The name goes in without an extension, and the file is read back with
// ".wav", so this also relies on the Save dialog adding the suffix.
TWaveFile ConversionTest::ConvertAndSave(const QString& name)
{
    m_pProgram->Convert();
    m_pProgram->Save(PathOf(name));
    return ReadWaveFile(PathOf(name + QStringLiteral(".wav")));
}

void ConversionTest::conversionDrawsTheWaveformAndEnablesPlayAndSave()
{
    OpenPicture();
    const QImage placeholder = m_pProgram->Find<QWidget>("ResImage")->grab().toImage();
    // Shows that the grey is there at first; otherwise its absence after the conversion would
    // prove nothing.
    QCOMPARE(placeholder.pixelColor(100, 20), QColor(0x80, 0x80, 0x80));

    m_pProgram->Convert();

    // A blue stroke in every column on white; no grey of the placeholder is left.
    const QImage waveform = m_pProgram->Find<QWidget>("ResImage")->grab().toImage();
    for (int x = 0; x < waveform.width(); ++x) {
        int blue = 0;
        for (int y = 0; y < waveform.height(); ++y) {
            const QColor pixel = waveform.pixelColor(x, y);
            // Exact colours only: an antialiased stroke with blended pixels would fail here.
            QVERIFY(pixel == QColor(Qt::white) || pixel == QColor(Qt::blue));
            blue += pixel == QColor(Qt::blue) ? 1 : 0;
        }
        QVERIFY2(blue > 0, qPrintable(QStringLiteral("column %1").arg(x)));
    }
    QVERIFY(Enabled("PlayButton"));
    QVERIFY(Enabled("SaveButton"));
    QCOMPARE(m_pProgram->Find<QProgressBar>("ProgressBar1")->value(), 0);
}

// The bar moves at most once a frame of the screen, and at the end; the conversion runs at most
// 32 columns ahead of what the window has seen.
void ConversionTest::progressBarFollowsTheColumnsOnceAFrame()
{
    OpenPicture();
    auto* progress = m_pProgram->Find<QProgressBar>("ProgressBar1");
    const double frameMs = 1000.0 / progress->screen()->refreshRate();
    std::vector<int> values;
    std::vector<qint64> times;
    QStringList texts;
    QElapsedTimer clock;
    clock.start();
    TPaintCounter paints(progress);
    connect(progress, &QProgressBar::valueChanged, this, [&](int value) {
        values.push_back(value);
        times.push_back(clock.nsecsElapsed());
        texts.push_back(progress->isTextVisible() ? progress->text() : QString());
    });

    // However fast the conversion, the bar moves no more often than the screen shows frames.
    m_pProgram->Convert();
    const double elapsedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QVERIFY2(static_cast<double>(values.size()) <= elapsedMs / frameMs + 2.0, qPrintable(QString::number(values.size())));
    QCOMPARE(values.back(), 0);
    values.clear();
    times.clear();
    texts.clear();

    {
        const TSlowWindow slow;
        m_pProgram->Convert();
    }

    QCOMPARE(progress->maximum(), kWidth);
    QVERIFY2(values.size() >= 5, qPrintable(QString::number(values.size())));
    QCOMPARE(values[values.size() - 2], kWidth);
    QCOMPARE(values.back(), 0);
    // The bar is painted as it moves, not only at the end; a move that comes while the window
    // is kept busy can share one paint with the move before it, so at least every other move.
    QVERIFY2(paints.Count() >= static_cast<int>(values.size()) / 2,
             qPrintable(QStringLiteral("%1 paints, %2 moves").arg(paints.Count()).arg(values.size())));
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        const QByteArray where = QByteArray::number(static_cast<int>(i)) + ": " + QByteArray::number(values[i]);
        const int previous = i == 0 ? 0 : values[i - 1];
        QVERIFY2(values[i] > previous && values[i] - previous <= kMostColumnsAhead, where.constData());
        // The bar shows its percentage while it moves.
        QCOMPARE(texts[i], QStringLiteral("%1%").arg(values[i] * 100 / kWidth));
        // Each move but the last, which shows the end at once, waits for the next frame.
        if (i > 0 && i + 2 < values.size())
            QVERIFY2(static_cast<double>(times[i] - times[i - 1]) / 1e6 >= frameMs - 0.5, where.constData());
    }
    // Nothing once the sound is complete.
    QVERIFY(!progress->isTextVisible());
}

void ConversionTest::keysDuringTheConversion_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("atColumn"); // the key comes once the bar shows this column or more
    QTest::addColumn<int>("endOfSound"); // for a key at column 0
    QTest::addColumn<QString>("status");

    const QString none;
    QTest::newRow("no key: the whole sound") << kNoKey << 0 << kTotal << none;
    QTest::newRow("Esc waiting before the start: stopped after the first column")
        << int(Qt::Key_Escape) << 0 << 0 << "Stopped at 0%: the rest of the sound is silent";
    QTest::newRow("Esc once the bar shows column 100: stopped within 66 columns of the bar")
        << int(Qt::Key_Escape) << 100 << 0 << "Stopped at %1%: the rest of the sound is silent";
    QTest::newRow("another key is dropped") << int(Qt::Key_X) << 0 << kTotal << none;
}

void ConversionTest::keysDuringTheConversion()
{
    QFETCH(int, key);
    QFETCH(int, atColumn);
    QFETCH(int, endOfSound);
    QFETCH(QString, status);
    TMessageCapture messages;
    OpenPicture();
    auto* duration = m_pProgram->Find<QLineEdit>("DurationEdit");
    duration->setFocus();
    const auto post = [duration, key] {
        QCoreApplication::postEvent(duration, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier,
                                                            key == Qt::Key_X ? QStringLiteral("x") : QString()));
    };
    int shownAtKey = -1;
    std::optional<TSlowWindow> slow;
    if (key != kNoKey && atColumn == 0) {
        post();
    } else if (key != kNoKey) {
        slow.emplace();
        connect(m_pProgram->Find<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged, this,
                [atColumn, post, &shownAtKey](int value) {
                    if (value >= atColumn && shownAtKey < 0) {
                        shownAtKey = value;
                        post();
                    }
                });
    }

    m_pProgram->Convert();
    slow.reset();
    m_pProgram->Save(PathOf(QStringLiteral("keys")));
    const TWaveFile sound = ReadWaveFile(PathOf(QStringLiteral("keys.wav")));

    QVERIFY(sound.Ok);
    QCOMPARE(static_cast<int>(sound.Samples.size()), kTotal);
    // The very last samples may round to 0 like any quiet sample.
    const int end = EndOfSound(sound.Samples);
    // Esc stops the conversion after the column it is converting when the window looks at the
    // key, at most 66 columns past the column the bar showed; the bar tells where.
    // A sound stopped after c columns ends within the ramp from column c - 1 down to silence at
    // column c.
    const bool late = atColumn > 0;
    if (late) {
        QVERIFY(shownAtKey >= atColumn && shownAtKey < kWidth);
        endOfSound = (shownAtKey - 1) * kSamplesPerColumn;
    }
    // A key that comes while the window handles one wake-up of the conversion is taken at the
    // next: the conversion may have gone twice as far by then.
    const int latest = late ? (shownAtKey + 2 * kMostColumnsAhead) * kSamplesPerColumn : endOfSound;
    QVERIFY2(end <= latest && end >= endOfSound - 20,
             qPrintable(QStringLiteral("end %1, bar at %2").arg(end).arg(shownAtKey)));
    QCOMPARE(duration->text(), QStringLiteral("5"));
    auto* progress = m_pProgram->Find<QProgressBar>("ProgressBar1");
    QCOMPARE(progress->value(), 0);
    const int columnsDone = (end + 20) / kSamplesPerColumn + 1;
    QCOMPARE(progress->isTextVisible() ? progress->text() : QString(),
             late ? status.arg(columnsDone * 100 / kWidth) : status);
    QVERIFY(Enabled("PlayButton"));
    // Esc stopped the conversion and nothing else: no close question.
    QVERIFY(messages.Boxes().empty());
}

void ConversionTest::clicksWaitUntilTheConversionEnds()
{
    OpenPicture();
    auto* downgrade = m_pProgram->Find<QCheckBox>("DowngradeCheckBox");
    PostClick(downgrade);

    m_pProgram->Convert();
    // Still checked right after Convert, so the queued click was held back and not handled in the
    // middle; the wait below runs the event loop until it takes effect.
    QVERIFY(downgrade->isChecked());

    QTRY_VERIFY(!downgrade->isChecked());
}

void ConversionTest::refusalIsShownAndChangesNothing_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("duration");

    // A single column has no step to the next one, 1 - 1 = 0, over which the duration could be
    // spread.
    QTest::newRow("a picture one pixel wide") << 1 << "5";
    QTest::newRow("a negative duration") << kWidth << "-1";
    QTest::newRow("a duration beyond the longest sound") << kWidth << "100000";
}

void ConversionTest::refusalIsShownAndChangesNothing()
{
    QFETCH(int, width);
    QFETCH(QString, duration);
    TMessageCapture messages;
    OpenPicture(width);
    m_pProgram->Find<QLineEdit>("DurationEdit")->setText(duration);
    auto* progress = m_pProgram->Find<QProgressBar>("ProgressBar1");
    const int maximum = progress->maximum();

    m_pProgram->Convert();

    QCOMPARE(messages.Boxes().size(), std::size_t(1));
    QVERIFY(!messages.Boxes().front().Text.empty());
    QCOMPARE(messages.Boxes().front().Caption, std::string("Error"));
    QVERIFY(!Enabled("PlayButton"));
    QVERIFY(!Enabled("SaveButton"));
    QCOMPARE(progress->value(), 0);
    QCOMPARE(progress->maximum(), maximum);
    QCOMPARE(m_pProgram->Find<QWidget>("ResImage")->grab().toImage().pixelColor(100, 20), QColor(0x80, 0x80, 0x80));
}

void ConversionTest::saveDialogOffersTheWaveFileNamedAfterThePicture()
{
    OpenPicture();
    m_pProgram->Convert();
    QStringList filters;
    QString suffix, name, selectedFilter;
    // Armed before the click below, which returns only after the dialog closes. Rejecting the
    // dialog ends it without saving.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        suffix = dialog->defaultSuffix();
        // This is the object name of the name box in Qt's own file dialog; a native dialog of the
        // platform has no such child widget.
        name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        dialog->reject();
    });

    QTest::mouseClick(m_pProgram->Find<QPushButton>("SaveButton"), Qt::LeftButton);

    // WAV first and chosen; the other formats follow.
    QCOMPARE(filters.value(0), QStringLiteral("Wave files (*.wav)"));
    QCOMPARE(selectedFilter, QStringLiteral("Wave files (*.wav)"));
    // Comparing the whole remainder fixes the order and also fails on an additional format.
    QCOMPARE(filters.mid(1), (QStringList{QStringLiteral("FLAC files (*.flac)"), QStringLiteral("Ogg Vorbis files (*.ogg)"),
                                          QStringLiteral("Opus files (*.opus)"), QStringLiteral("MP3 files (*.mp3)")}));
    QCOMPARE(suffix, QStringLiteral("wav"));
    QCOMPARE(name, QStringLiteral("stripes.wav"));
}

void ConversionTest::savedSoundReadsBackAsConverted()
{
    OpenPicture();

    const TWaveFile sound = ConvertAndSave(QStringLiteral("stripes"));

    QVERIFY(sound.Ok);
    QCOMPARE(sound.Channels, 1);
    QCOMPARE(sound.SampleRate, 44100);
    QCOMPARE(sound.BitsPerSample, 16);
    QCOMPARE(static_cast<int>(sound.Samples.size()), kTotal);
    // The sound is brought to full scale: its largest magnitude is 32767.
    int peak = 0;
    // Widened to int before abs, since the magnitude of -32768 does not fit in a short. Such a
    // sample would give 32768 and fail the check for full scale.
    for (short sample : sound.Samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    QCOMPARE(peak, 32767);
}

void ConversionTest::saveBeforeAnyConversionOfThisPictureWritesNothing()
{
    TMessageCapture messages;
    OpenPicture();
    m_pProgram->Convert();
    messages.Answer(AnswerYes); // to the question whether to replace the unsaved sound
    OpenPicture();
    QVERIFY(!Enabled("SaveButton"));
    // A dialog would be shown from within the click; the check ends before this test does.
    auto dialogShown = std::make_shared<bool>(false);
    QTimer::singleShot(50, [dialogShown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            *dialogShown = true;
            dialog->reject();
        }
    });

    QTest::mouseClick(m_pProgram->Find<QPushButton>("SaveButton"), Qt::LeftButton);
    QTest::keyClick(&m_pProgram->Form(), Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(200);

    QVERIFY(!*dialogShown);
    QCOMPARE(messages.Boxes().size(), std::size_t(1)); // the question before the second picture
    QVERIFY(!QFile::exists(PathOf(QStringLiteral("nothing.wav"))));
}

int RunConversionTests(int argc, char** argv)
{
    ConversionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ConversionTest.moc"
