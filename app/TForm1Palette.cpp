#include "TForm1.h"

#include "FormText.h"
#include "TColPropForm.h"
#include "TPaletteGeometry.h"
#include "core/StrToInt.h"
#include "palette/ToneLimits.h"
#include "qt/DecimalSeparator.h"
#include "qt/TAccessibility.h"
#include "ui_TForm1.h"

#include <QPainter>

#include <algorithm>
#include <optional>

namespace {

QColor ToQColor(TColor color)
{
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

const QColor kFoldedMarkColor(0xB0, 0x00, 0x00);
// Smaller than the label, so that "Note F#10 →20.4k" fits the palette's 111-pixel view.
constexpr double kFoldedMarkScale = 0.85;

// "→10.6k" for a tone heard at 10611.93 Hz, "→660" for one heard at 660 Hz, after a thin space.
QString FoldedMark(double heardHz)
{
    constexpr double kHzPerKhz = 1000.0;
    const QString pitch = heardHz < kHzPerKhz ? QString::number(heardHz, 'f', 0)
                                               : QString::number(heardHz / kHzPerKhz, 'f', 1).replace('.', QChar(DecimalSeparator())) + 'k';
    return QStringLiteral("\u2009\u2192") + pitch;
}

} // namespace

// ---- Palette view ----

// A screen reader reads the drawn rows as a list, one item per used slot.
void TForm1::ShowPaletteToScreenReaders()
{
    TAccessibleRows rows;
    rows.Count = [this] { return m_Document.GetTable().ColorCount; };
    rows.Text = [this](int row) {
        return QString::fromStdString(SpokenRowText(m_Document.GetTable().Tones[row], row, DecimalSeparator()));
    };
    rows.Rect = [this](int row) {
        const TPaletteGeometry geometry(m_pUi->PaintBox1->width(), m_pUi->PaintBox1->height());
        return QRect(0, row * geometry.RowHeight(), m_pUi->PaintBox1->width(), geometry.RowHeight());
    };
    rows.Current = [this] { return SelectedRow(); };
    TAccessibility::ShowAsList(m_pUi->PaintBox1, std::move(rows));
}

void TForm1::PaintBox1Paint(QPainter& canvas)
{
    const ::ColorTable& table = m_Document.GetTable();
    const TPaletteGeometry geometry(m_pUi->PaintBox1->width(), m_pUi->PaintBox1->height());
    canvas.fillRect(geometry.Background(), Qt::white);
    canvas.setPen(Qt::black);
    canvas.setBackgroundMode(Qt::OpaqueMode);
    canvas.setBackground(Qt::white);
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        canvas.fillRect(geometry.Swatch(slot), ToQColor(table.Tones[slot].GetColor()));
        DrawPaletteLabel(canvas, slot, geometry.LabelOrigin(slot));
    }
    // The keyboard's row shows only while the view has the focus, as in a list.
    const int selected = SelectedRow();
    if (!m_pUi->PaintBox1->hasFocus() || selected < 0)
        return;
    const QPalette& colours = m_pUi->PaintBox1->palette();
    canvas.fillRect(geometry.LabelArea(selected), colours.highlight());
    canvas.setPen(colours.highlightedText().color());
    canvas.setBackground(colours.highlight());
    DrawPaletteLabel(canvas, selected, geometry.LabelOrigin(selected));
}

void TForm1::DrawPaletteLabel(QPainter& canvas, int slot, const QPoint& origin) const
{
    const TColorTone& tone = m_Document.GetTable().Tones[slot];
    const QString label = QString::fromStdString(LabelText(tone, DecimalSeparator()));
    const QPoint baseline = origin + QPoint(0, canvas.fontMetrics().ascent());
    canvas.drawText(baseline, label);
    const std::optional<double> heardHz = tone.Enabled ? FoldedFrequency(tone.GetFreq()) : std::nullopt;
    if (!heardHz)
        return;
    // The row holds no room for "heard at 10611.93 Hz", which the screen reader says; the mark
    // gives the pitch heard, in the colour of a warning unless the row is highlighted.
    canvas.save();
    if (canvas.pen().color() == Qt::black)
        canvas.setPen(kFoldedMarkColor);
    const int labelWidth = canvas.fontMetrics().horizontalAdvance(label);
    QFont small = canvas.font();
    small.setPointSizeF(small.pointSizeF() * kFoldedMarkScale);
    canvas.setFont(small);
    canvas.drawText(baseline + QPoint(labelWidth, 0), FoldedMark(*heardHz));
    canvas.restore();
}

void TForm1::PaintBox1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int y)
{
    const TPaletteGeometry geometry(m_pUi->PaintBox1->width(), m_pUi->PaintBox1->height());
    const int row = geometry.RowAt(y, m_Document.GetTable().ColorCount);
    if (row < 0)
        return;
    m_nSelectedRow = row;
    OpenPaletteRow(row);
}

void TForm1::PaintBox1KeyDown(int key, Qt::KeyboardModifiers)
{
    const int selected = SelectedRow();
    if (selected < 0)
        return;
    switch (key) {
    case Qt::Key_Up:
        m_nSelectedRow = std::max(selected - 1, 0);
        break;
    case Qt::Key_Down:
        m_nSelectedRow = std::min(selected + 1, m_Document.GetTable().ColorCount - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OpenPaletteRow(selected);
        break;
    default:
        return;
    }
    m_pUi->PaintBox1->update();
    TAccessibility::CurrentRowChanged(m_pUi->PaintBox1);
}

int TForm1::SelectedRow() const
{
    if (m_Document.GetTable().ColorCount == 0)
        return -1;
    return std::clamp(m_nSelectedRow, 0, m_Document.GetTable().ColorCount - 1);
}

// The dialog edits a copy, which takes the slot's place when it is accepted.
void TForm1::OpenPaletteRow(int row)
{
    TColorTone tone = m_Document.GetTable().Tones[row];
    ColPropForm().LoadTone(tone);
    if (ColPropForm().exec() == TColPropForm::mrOk)
        m_Document.SetTone(row, tone);
}

void TForm1::NoteStepEditChange()
{
    m_Document.AssignNoteStep(StrToInt(TextOf(m_pUi->NoteStepEdit)));
}

void TForm1::NoteStepClick()
{
    m_pUi->NoteStepEdit->setFocus(Qt::ShortcutFocusReason);
    m_pUi->NoteStepEdit->selectAll();
}
