#include "AppTestSupport.h"
#include "AppTests.h"
#include "app/TColPropForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kWidth = 320;
// 5 s at 44100 samples per second over the 319 steps between 320 columns: 691 each.
constexpr int kSamplesPerColumn = 691;
constexpr int kTotal = (kWidth - 1) * kSamplesPerColumn;
constexpr int kNoKey = -1;

const std::vector<TColor> kColours = {MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(0, 0, 255)};

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count() const { return m_nCount; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_nCount;
        return false;
    }

private:
    int m_nCount = 0;
};

// The index after the last sample that is not 0.
int EndOfSound(const std::vector<short>& samples)
{
    const auto last = std::find_if(samples.rbegin(), samples.rend(), [](short s) { return s != 0; });
    return static_cast<int>(samples.rend() - last);
}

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
    void progressBarMovesColumnByColumn();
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
    QCOMPARE(placeholder.pixelColor(100, 20), QColor(0x80, 0x80, 0x80));

    m_pProgram->Convert();

    // A blue stroke in every column on white; no grey of the placeholder is left.
    const QImage waveform = m_pProgram->Find<QWidget>("ResImage")->grab().toImage();
    for (int x = 0; x < waveform.width(); ++x) {
        int blue = 0;
        for (int y = 0; y < waveform.height(); ++y) {
            const QColor pixel = waveform.pixelColor(x, y);
            QVERIFY(pixel == QColor(Qt::white) || pixel == QColor(Qt::blue));
            blue += pixel == QColor(Qt::blue) ? 1 : 0;
        }
        QVERIFY2(blue > 0, qPrintable(QStringLiteral("column %1").arg(x)));
    }
    QVERIFY(Enabled("PlayButton"));
    QVERIFY(Enabled("SaveButton"));
    QCOMPARE(m_pProgram->Find<QProgressBar>("ProgressBar1")->value(), 0);
}

void ConversionTest::progressBarMovesColumnByColumn()
{
    OpenPicture();
    auto* progress = m_pProgram->Find<QProgressBar>("ProgressBar1");
    std::vector<int> values;
    TPaintCounter paints(progress);
    int paintsBeforeHalfway = 0;
    QString textHalfway;
    connect(progress, &QProgressBar::valueChanged, this, [&](int value) {
        values.push_back(value);
        if (value == kWidth / 2) {
            paintsBeforeHalfway = paints.Count();
            textHalfway = progress->isTextVisible() ? progress->text() : QString();
        }
    });

    m_pProgram->Convert();

    QCOMPARE(progress->maximum(), kWidth);
    QCOMPARE(static_cast<int>(values.size()), kWidth + 1);
    QCOMPARE(values[0], 1);
    QCOMPARE(values[kWidth - 1], kWidth);
    QCOMPARE(values.back(), 0);
    // A step is less than 2 pixels of the bar, and the bar repaints once its chunk grows.
    QVERIFY2(paintsBeforeHalfway > kWidth / 20, qPrintable(QString::number(paintsBeforeHalfway)));
    QVERIFY(paints.Count() > paintsBeforeHalfway);
    // The bar shows its percentage while it moves, and nothing once the sound is complete.
    QCOMPARE(textHalfway, QStringLiteral("50%"));
    QVERIFY(!progress->isTextVisible());
}

void ConversionTest::keysDuringTheConversion_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("atColumn");
    QTest::addColumn<int>("endOfSound");
    QTest::addColumn<QString>("status");

    const QString none;
    QTest::newRow("no key: the whole sound") << kNoKey << 0 << kTotal << none;
    QTest::newRow("Esc waiting before the start: stopped after the first column")
        << int(Qt::Key_Escape) << 0 << 0 << "Stopped at 0%: the rest of the sound is silent";
    QTest::newRow("Esc in column 100: stopped soon after it, within 70 columns")
        << int(Qt::Key_Escape) << 100 << 99 * kSamplesPerColumn << "Stopped at %1%: the rest of the sound is silent";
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
    if (key != kNoKey && atColumn == 0)
        post();
    else if (key != kNoKey)
        connect(m_pProgram->Find<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged, this,
                [atColumn, post](int value) {
                    if (value == atColumn)
                        post();
                });

    const TWaveFile sound = ConvertAndSave(QStringLiteral("keys"));

    QVERIFY(sound.Ok);
    QCOMPARE(static_cast<int>(sound.Samples.size()), kTotal);
    // The very last samples may round to 0 like any quiet sample.
    const int end = EndOfSound(sound.Samples);
    // The conversion runs on its own thread, up to 33 columns ahead of the bar, which steps
    // that far again before the key is taken (66 columns in all, at any load): Esc stops it
    // after the column it is converting then, and the bar tells which.
    const int columnsAhead = status.contains(QStringLiteral("%1")) ? 70 : 0;
    QVERIFY2(end <= endOfSound + columnsAhead * kSamplesPerColumn && end >= endOfSound - 20,
             qPrintable(QString::number(end)));
    QCOMPARE(duration->text(), QStringLiteral("5"));
    auto* progress = m_pProgram->Find<QProgressBar>("ProgressBar1");
    QCOMPARE(progress->value(), 0);
    const int columnsDone = (end + 20) / kSamplesPerColumn + 1;
    QCOMPARE(progress->isTextVisible() ? progress->text() : QString(),
             columnsAhead != 0 ? status.arg(columnsDone * 100 / kWidth) : status);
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
    QVERIFY(downgrade->isChecked());

    QTRY_VERIFY(!downgrade->isChecked());
}

void ConversionTest::refusalIsShownAndChangesNothing_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("duration");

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
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        suffix = dialog->defaultSuffix();
        name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        dialog->reject();
    });

    QTest::mouseClick(m_pProgram->Find<QPushButton>("SaveButton"), Qt::LeftButton);

    // WAV first and chosen; the other formats follow.
    QCOMPARE(filters.value(0), QStringLiteral("Wave files (*.wav)"));
    QCOMPARE(selectedFilter, QStringLiteral("Wave files (*.wav)"));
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
