/*
 * Lets tests run the real program without a user: it intercepts message boxes and beeps, clicks
 * buttons, answers modal dialogs, sends drag events, and writes and reads the picture and sound
 * files involved. An action that opens a dialog first leaves an answer waiting and only then
 * clicks, because the click does not return while the dialog is open. The fixture keeps settings
 * in a directory of its own and resets the global note sequence at each start, so that one test
 * does not colour the next.
 */
#include "AppTestSupport.h"

#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "formats/bmp/BitmapFile.h"
#include "palette/TColorTone.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>

// Both handlers capture this object, so it must stay in place for as long as they are installed.
TMessageCapture::TMessageCapture()
{
    m_PreviousBoxes = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        m_Boxes.push_back(request);
        // Only Yes/No boxes use up the prepared answers, first in, first out. Once these run out
        // the answer is No.
        if (request.Buttons != MessageBoxButtons::YesNo)
            return AnswerOk;
        if (m_Answers.empty())
            return AnswerNo;
        const int answer = m_Answers.front();
        m_Answers.pop_front();
        return answer;
    });
    m_PreviousBeep = SetBeepHandler([this] { ++m_nBeeps; });
}

// Puts back the handlers found at construction, so nested captures have to end in the reverse
// order of their making.
TMessageCapture::~TMessageCapture()
{
    SetMessageBoxHandler(m_PreviousBoxes);
    SetBeepHandler(m_PreviousBeep);
}

QStringList TMessageCapture::Texts() const
{
    QStringList texts;
    for (const MessageBoxRequest& box : m_Boxes)
        texts << QString::fromStdString(box.Text);
    return texts;
}

namespace {

// Types the name into the dialog's file name box and presses Enter, as a user would.
void TypeFileName(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        qWarning("The file dialog has no file name box");
        // Closing the dialog ends its modal loop; otherwise the test would hang in the click that
        // opened it.
        dialog->reject();
        return;
    }
    // Typed at once, the name comes before the dialog has read its folder. What the dialog does
    // then would take the Enter or add to the name: the file that it selects in its list when
    // the folder is read (the name it proposed, or the one chosen last), and the list of
    // completions. Clearing the selection clears the name, so the name comes after it.
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
        view->clearSelection();
    name->setText(path);
    if (QCompleter* completer = name->completer())
        completer->popup()->hide();
    QTest::keyClick(name, Qt::Key_Return);
}

} // namespace

TProgramFixture::TProgramFixture()
{
    // Must come before the windows are made, as the path applies only to QSettings objects created
    // afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_SettingsDir.path());
    Start();
}

void TProgramFixture::Restart()
{
    // The old windows are destroyed before the new ones are built, as at a real exit. The settings
    // directory stays, so what was saved is there for the new start.
    m_pWindows.reset();
    Start();
}

void TProgramFixture::Start()
{
    // These are globals that outlive the windows; without the reset, a restart would carry on from
    // the previous run's notes.
    NoteSequence::NextNote = 0;
    NoteSequence::NoteStep = 6;
    m_pWindows = std::make_unique<TWindows>();
    Form().show();
    Activate();
}

// A window manager gives the focus back to the main window when a dialog over it closes; the
// offscreen platform does not.
void TProgramFixture::Activate()
{
    // Shortcuts and accelerators work only in the active window.
    Form().activateWindow();
    // A timeout only warns, and the test goes on.
    if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == &Form(); }, 20000))
        qWarning("The main window did not become active");
}

TProgramFixture::~TProgramFixture()
{
    // An answer whose dialog never appeared leaves its timer on the application object, where it
    // could catch a dialog of a later test.
    for (QTimer* wait : qApp->findChildren<QTimer*>(kWhenModalTimerName, Qt::FindDirectChildrenOnly))
        delete wait;
}

void TProgramFixture::Open(const QString& path)
{
    // The path is captured by value, as the answer runs later, from within the dialog's own event
    // loop.
    WhenModal<QFileDialog>([path](QFileDialog* dialog) {
        TypeFileName(dialog, path);
    });
    QTest::mouseClick(Find<QPushButton>("OpenButton"), Qt::LeftButton);
    Activate();
}

void TProgramFixture::Drop(const QList<QUrl>& files)
{
    QMimeData data;
    data.setUrls(files);
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent directly and handled before the call returns, so the data can live on the stack. The
    // enter comes first, as in a real drag.
    QCoreApplication::sendEvent(&Form(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form(), &drop);
    QCoreApplication::processEvents();
}

bool TProgramFixture::DragEnter(const QList<QUrl>& files)
{
    QMimeData data;
    data.setUrls(files);
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Clears the flag, so that acceptance can only come from the form.
    enter.ignore();
    QCoreApplication::sendEvent(&Form(), &enter);
    return enter.isAccepted();
}

void TProgramFixture::Convert()
{
    QTest::mouseClick(Find<QPushButton>("ConvertButton"), Qt::LeftButton);
}

void TProgramFixture::Save(const QString& path)
{
    WhenModal<QFileDialog>([path](QFileDialog* dialog) {
        TypeFileName(dialog, path);
    });
    QTest::mouseClick(Find<QPushButton>("SaveButton"), Qt::LeftButton);
    Activate();
}

// The height y picks the palette row. The answer must be one that closes the dialog, or the click
// will not return.
void TProgramFixture::ClickPalette(int y, std::function<void(TColPropForm*)> answer, Qt::MouseButton button)
{
    WhenModal<TColPropForm>(std::move(answer));
    QTest::mouseClick(Find<QWidget>("PaintBox1"), button, Qt::NoModifier, QPoint(50, y));
}

void WritePicture(const QString& path, int width, int height, const std::function<TColor(int, int)>& colourAt)
{
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y, colourAt(x, y));
    const std::optional<std::string> error = SaveBitmapFile(picture, QFile::encodeName(path).toStdString());
    // On failure this leaves only the helper: the failure is recorded, but the calling test
    // continues.
    QVERIFY2(!error, error ? error->c_str() : "");
}

void WriteBands(const QString& path, int width, int height, const std::vector<TColor>& colours)
{
    const int bands = static_cast<int>(colours.size());
    // Integer division spreads the rows: 7 rows in 3 colours give bands of 3, 2 and 2. With fewer
    // rows than colours some are left out: 3 rows of 5 colours use numbers 0, 1 and 3.
    WritePicture(path, width, height, [&](int, int y) { return colours[static_cast<std::size_t>(y * bands / height)]; });
}

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int Le16At(const QByteArray& bytes, int at)
{
    // The bytes are made unsigned before joining, so a low byte of 0x80 or more does not spill
    // into the high one. The cast to short then restores the sign: FF FF reads as -1.
    return static_cast<short>(static_cast<quint8>(bytes[at]) | (static_cast<quint8>(bytes[at + 1]) << 8));
}

quint32 Le32At(const QByteArray& bytes, int at)
{
    quint32 value = 0;
    // From the highest byte down: 44 AC 00 00 gives 0xAC44, which is 44100.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes[at + i]);
    return value;
}

} // namespace

// Accepts only the plain layout of a 44-byte header followed directly by the data. Anything else,
// an unreadable file included, comes back as a default TWaveFile without samples.
TWaveFile ReadWaveFile(const QString& path)
{
    const QByteArray bytes = ReadAll(path);
    TWaveFile wave;
    constexpr int kHeaderSize = 44;
    if (bytes.size() < kHeaderSize || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt "
        || bytes.mid(36, 4) != "data")
        return wave;
    const quint32 dataSize = Le32At(bytes, 40);
    // Both sizes must match the file exactly, so a truncated file or one with further chunks after
    // the data is turned down.
    if (Le32At(bytes, 4) != dataSize + 36 || static_cast<quint32>(bytes.size()) != kHeaderSize + dataSize)
        return wave;
    wave.Channels = Le16At(bytes, 22);
    wave.SampleRate = static_cast<int>(Le32At(bytes, 24));
    wave.BitsPerSample = Le16At(bytes, 34);
    // Always reads 16-bit values, whatever BitsPerSample says, and leaves the channels
    // interleaved.
    for (int at = kHeaderSize; at + 1 < bytes.size(); at += 2)
        wave.Samples.push_back(static_cast<short>(Le16At(bytes, at)));
    wave.Ok = true;
    return wave;
}

// The length is taken from the left channel alone, so the right one needs at least as many
// samples.
void WriteStereoWave(const QString& path, const std::vector<short>& left, const std::vector<short>& right)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // Four bytes per frame, two channels of two bytes: 1000 frames make 4000 bytes of data and a
    // RIFF size of 4036.
    const quint32 dataSize = static_cast<quint32>(left.size() * 4);
    out.writeRawData("RIFF", 4);
    out << quint32(dataSize + 36);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(44100) << quint32(44100 * 4) << quint16(4)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    for (std::size_t i = 0; i < left.size(); ++i)
        out << qint16(left[i]) << qint16(right[i]);
}
