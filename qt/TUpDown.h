#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QToolButton;

// Up and down arrows attached to an edit box. A click steps the number in the box by the
// increment and keeps it within the range; the box itself still takes any text. Like the
// arrows of the class library, they start from the number typed in the box when it is one,
// else from their last position, and the Up and Down keys in the box step as well.
class TUpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minimum READ Min WRITE SetMin)
    Q_PROPERTY(int maximum READ Max WRITE SetMax)
    Q_PROPERTY(int increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(int position READ Position WRITE SetPosition)
    Q_PROPERTY(bool wrap READ Wrap WRITE SetWrap)

public:
    explicit TUpDown(QWidget* parent = nullptr);

    // The box whose number the arrows step; not owned.
    void SetAssociate(QLineEdit* edit);
    QLineEdit* Associate() const { return m_pAssociate; }

    int Min() const { return m_nMin; }
    int Max() const { return m_nMax; }
    int Increment() const { return m_nIncrement; }
    int Position() const { return m_nPosition; }
    bool Wrap() const { return m_bWrap; }
    void SetMin(int value) { m_nMin = value; }
    void SetMax(int value) { m_nMax = value; }
    void SetIncrement(int value) { m_nIncrement = value; }
    void SetPosition(int value) { m_nPosition = value; }
    void SetWrap(bool value) { m_bWrap = value; }

    // One step up (+1) or down (-1), written into the box when its text changes.
    void Step(int direction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int StartingPosition() const;
    int Clamp(int value) const;

    QToolButton* m_pUpButton = nullptr;   // owned by this widget
    QToolButton* m_pDownButton = nullptr; // owned by this widget
    QPointer<QLineEdit> m_pAssociate;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nIncrement = 1;
    int m_nPosition = 0;
    bool m_bWrap = false;
};
