#include "TSpectrumForm.h"

#include "ProgramIcon.h"
#include "TSpectrumView.h"
#include "palette/ColorTable.h"
#include "qt/DecimalSeparator.h"
#include "qt/TAccessibility.h"
#include "spectrum/CursorReadout.h"

#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QColor ToQColor(TColor color)
{
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

// The mean of each frame's channels, rounded toward zero: the spectrum of the two speakers
// heard together.
std::vector<short> MonoOf(const short* samples, int count, int channels)
{
    if (channels <= 1)
        return std::vector<short>(samples, samples + count);
    std::vector<short> mono(static_cast<std::size_t>(count / channels));
    for (std::size_t frame = 0; frame < mono.size(); ++frame) {
        int sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
        mono[frame] = static_cast<short>(sum / channels);
    }
    return mono;
}

} // namespace

TSpectrumForm::TSpectrumForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("SpectrumForm"));
    setWindowTitle(QStringLiteral("Spectrum"));
    setWindowIcon(ProgramIcon());
    resize(760, 480);

    m_pView = new TSpectrumView(this);
    m_pView->setObjectName(QStringLiteral("SpectrumView"));
    m_pReadout = new QLabel(this);
    m_pReadout->setObjectName(QStringLiteral("ReadoutLabel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pView, 1);
    layout->addWidget(m_pReadout);
    TAccessibility::SetRole(this, QAccessible::Window);
    TAccessibility::SetRole(m_pView, QAccessible::Graphic);
    m_pView->setAccessibleName(QStringLiteral("Spectrum"));
    m_pReadout->setAccessibleName(QStringLiteral("Reading"));
    ShowReadoutHint();

    if (parent)
        PlaceBeside(*parent->window());

    // Esc closes this window only; the main window's Esc asks to close the program.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    connect(&m_Watcher, &QFutureWatcher<Spectrogram>::finished, this, &TSpectrumForm::SpectrumReady);
    connect(m_pView, &TSpectrumView::CursorMoved, this, &TSpectrumForm::ShowReadout);
    connect(m_pView, &TSpectrumView::CursorLeft, this, &TSpectrumForm::ShowReadoutHint);
}

// A computation still running keeps its own copy of the samples and ends on its own.
TSpectrumForm::~TSpectrumForm() = default;

void TSpectrumForm::ShowSound(const short* samples, int count, int sampleRate, int channels)
{
    if (!samples || count <= 0 || sampleRate <= 0) {
        m_Watcher.setFuture(QFuture<Spectrogram>());
        m_pView->ShowMessage(QStringLiteral("There is no sound to show."));
        return;
    }
    m_pView->ShowMessage(QStringLiteral("Computing the spectrum\u2026"));
    auto copy = std::make_shared<const std::vector<short>>(MonoOf(samples, count, channels));
    // Setting a new future forgets the last one: a spectrum that is no longer wanted is not shown.
    m_Watcher.setFuture(QtConcurrent::run([copy, sampleRate] {
        return Spectrogram::Analyse(copy->data(), static_cast<int>(copy->size()), sampleRate);
    }));
}

void TSpectrumForm::ShowTones(const ColorTable& table)
{
    std::vector<TSpectrumTone> tones;
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        const TColorTone& tone = table.Tones[slot];
        if (tone.Enabled)
            tones.push_back({ToQColor(tone.GetColor()), tone.GetFreq()});
    }
    m_pView->ShowTones(std::move(tones));
}

QString TSpectrumForm::ReadoutText() const
{
    return m_pReadout->text();
}

void TSpectrumForm::PlaceBeside(const QWidget& window)
{
    constexpr int kGap = 8;
    const QRect beside = window.frameGeometry();
    QPoint topLeft(beside.right() + 1 + kGap, beside.top());
    if (const QScreen* screen = window.screen()) {
        const QRect room = screen->availableGeometry();
        // The frame's size is known only once shown; the title bar of most window managers fits in this.
        const QSize frame = size() + QSize(kGap, 4 * kGap);
        // On a screen 1920 wide, a main window ending at x = 1500 asks for 1509, but the frame of
        // 760 + 8 pixels pulls that back to 1920 - 768 = 1152. The outer max wins on a screen
        // smaller than the frame, so the top left corner stays visible.
        topLeft.setX(std::max(room.left(), std::min(topLeft.x(), room.right() + 1 - frame.width())));
        topLeft.setY(std::max(room.top(), std::min(topLeft.y(), room.bottom() + 1 - frame.height())));
    }
    move(topLeft);
}

void TSpectrumForm::SpectrumReady()
{
    // The empty future set for a missing sound also counts as finished but holds no result to
    // read; the message stays.
    if (m_Watcher.future().resultCount() == 0)
        return;
    m_pView->ShowSpectrum(std::make_shared<const Spectrogram>(m_Watcher.result()));
}

// The view's description carries the reading too: a screen reader announces the change of the
// focused view's description as the arrows move its cursor.
void TSpectrumForm::ShowReadout(double timeS, double frequencyHz)
{
    const QString reading = QString::fromStdString(CursorReadout(timeS, frequencyHz, DecimalSeparator()));
    m_pReadout->setText(reading);
    m_pView->setAccessibleDescription(reading);
}

void TSpectrumForm::ShowReadoutHint()
{
    const QString hint = QStringLiteral("Move the mouse or the arrow keys over the spectrum to read time, frequency and note.");
    m_pReadout->setText(hint);
    m_pView->setAccessibleDescription(hint);
}
