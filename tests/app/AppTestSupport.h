#pragma once

#include "app/TColPropForm.h"
#include "app/THelpForm.h"
#include "app/TWindows.h"
#include "core/TColor.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Records every message box and beep while it lives. Questions get the answers queued with
// Answer, then No; other boxes are answered OK.
class TMessageCapture {
public:
    TMessageCapture();
    ~TMessageCapture();
    TMessageCapture(const TMessageCapture&) = delete;
    TMessageCapture& operator=(const TMessageCapture&) = delete;

    void Answer(int answer) { m_Answers.push_back(answer); }
    const std::vector<MessageBoxRequest>& Boxes() const { return m_Boxes; }
    QStringList Texts() const;
    int Beeps() const { return m_nBeeps; }

private:
    std::vector<MessageBoxRequest> m_Boxes;
    std::deque<int> m_Answers;
    int m_nBeeps = 0;
    MessageBoxHandler m_PreviousBoxes;
    BeepHandler m_PreviousBeep;
};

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

// The object name of the timers that WhenModal leaves waiting.
inline const QString kWhenModalTimerName = QStringLiteral("WhenModal");

// Runs action on the next modal window of type Window as soon as it is shown, from the modal
// window's own event loop. Gives up (and the test fails) if none appears within 30 seconds, which
// a machine busy with other tests needs at times. A test's fixture ends the waits it left (a
// dialog that was rightly never shown): their actions hold references into the ended test.
template <class Window>
void WhenModal(std::function<void(Window*)> action)
{
    auto* timer = new QTimer(qApp);
    timer->setObjectName(kWhenModalTimerName);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action] {
        if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(window);
        } else if (clock->elapsed() > 30000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// A fresh set of the program's windows for each test, the main window shown, with the note
// sequence back at its start-up state (it is shared by the whole process) and settings of its
// own in a temporary folder.
class TProgramFixture {
public:
    TProgramFixture();
    ~TProgramFixture();

    // Ends this run of the windows and starts another with the same settings.
    void Restart();
    // Makes the main window the active one again, as after a dialog over it.
    void Activate();

    TWindows& Windows() { return *m_pWindows; }
    TForm1& Form() { return m_pWindows->Form1; }
    template <class Widget>
    Widget* Find(const char* name)
    {
        return Form().findChild<Widget*>(QString::fromLatin1(name));
    }

    // Opens the file through the Open button and its dialog.
    void Open(const QString& path);
    // Drops the files onto the main window as a file manager would, and lets the drop be handled.
    void Drop(const QList<QUrl>& files);
    // Drags the files over the main window: whether it takes them (else the cursor says no-drop).
    bool DragEnter(const QList<QUrl>& files);
    void Convert();
    // Saves through the Save button and its dialog.
    void Save(const QString& path);
    // Clicks the palette view at y, answering the dialog with answer (run on the dialog).
    void ClickPalette(int y, std::function<void(TColPropForm*)> answer, Qt::MouseButton button = Qt::LeftButton);

private:
    void Start();

    QTemporaryDir m_SettingsDir;
    std::unique_ptr<TWindows> m_pWindows;
};

// A picture file written for the test: pixel (x, y) has colourAt(x, y).
void WritePicture(const QString& path, int width, int height, const std::function<TColor(int, int)>& colourAt);
// Horizontal bands of the given colours, top to bottom, over a picture of that size.
void WriteBands(const QString& path, int width, int height, const std::vector<TColor>& colours);

// The sample values of a 16-bit mono WAV file as Save writes it, and its header fields.
struct TWaveFile {
    bool Ok = false;
    int Channels = 0;
    int SampleRate = 0;
    int BitsPerSample = 0;
    std::vector<short> Samples;
};
TWaveFile ReadWaveFile(const QString& path);
// A 16-bit stereo WAV file with the given frames.
void WriteStereoWave(const QString& path, const std::vector<short>& left, const std::vector<short>& right);
