/*
 * Steps the number in an edit box. Arrow clicks and the Up and Down keys caught by the event
 * filter all end in Step(), which finds a starting number, applies the range and writes the result
 * back. SetAssociate() reads the box's accessible name once, so the box needs its name before it
 * is attached.
 */
#include "TUpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), m_pUpButton(new QToolButton(this)), m_pDownButton(new QToolButton(this))
{
    m_pUpButton->setObjectName(QStringLiteral("UpButton"));
    m_pDownButton->setObjectName(QStringLiteral("DownButton"));
    m_pUpButton->setArrowType(Qt::UpArrow);
    m_pDownButton->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_pUpButton, m_pDownButton}) {
        // Holding an arrow keeps stepping; the arrows never take the focus from the box.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    setFocusPolicy(Qt::NoFocus);
    m_pUpButton->setAccessibleName(QStringLiteral("Up"));
    m_pDownButton->setAccessibleName(QStringLiteral("Down"));
    connect(m_pUpButton, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_pDownButton, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::SetAssociate(QLineEdit* edit)
{
    if (m_pAssociate)
        m_pAssociate->removeEventFilter(this);
    m_pAssociate = edit;
    if (m_pAssociate)
        m_pAssociate->installEventFilter(this);
    // A screen reader names each arrow after the box it steps.
    const QString box = m_pAssociate ? m_pAssociate->accessibleName() : QString();
    m_pUpButton->setAccessibleName(box.isEmpty() ? QStringLiteral("Up") : box + QStringLiteral(" up"));
    m_pDownButton->setAccessibleName(box.isEmpty() ? QStringLiteral("Down") : box + QStringLiteral(" down"));
}

void TUpDown::Step(int direction)
{
    // With a range of 0 to 100 and an increment of 30, a step up from 90 gives 120, which becomes
    // 0 with wrap and 100 without. Wrapping lands on the opposite end and drops the excess.
    int next = StartingPosition() + direction * m_nIncrement;
    if (next > m_nMax)
        next = m_bWrap ? m_nMin : m_nMax;
    else if (next < m_nMin)
        next = m_bWrap ? m_nMax : m_nMin;
    m_nPosition = next;
    const QString text = QString::number(next);
    // setText() would reset the cursor and the undo history even for the same text.
    if (m_pAssociate && m_pAssociate->text() != text)
        m_pAssociate->setText(text);
}

int TUpDown::StartingPosition() const
{
    bool isNumber = false;
    const int typed = m_pAssociate ? m_pAssociate->text().trimmed().toInt(&isNumber) : 0;
    // With a range of 0 to 100 a typed 250 counts as 100; an empty box or text such as "abc" falls
    // back on the last position.
    return isNumber ? Clamp(typed) : m_nPosition;
}

int TUpDown::Clamp(int value) const
{
    // std::clamp needs low <= high, so a maximum below the minimum counts as equal to it.
    return std::clamp(value, m_nMin, std::max(m_nMin, m_nMax));
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the edit box is being destroyed, comparing with the guarded pointer
    // would cast a half-destroyed object.
    if (event->type() == QEvent::KeyPress && watched == m_pAssociate && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::resizeEvent(QResizeEvent*)
{
    // An odd height gives the upper arrow the extra pixel: 21 becomes 11 and 10.
    const int upHeight = (height() + 1) / 2;
    m_pUpButton->setGeometry(0, 0, width(), upHeight);
    m_pDownButton->setGeometry(0, upHeight, width(), height() - upHeight);
}
