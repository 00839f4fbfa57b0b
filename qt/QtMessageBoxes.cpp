/*
 * Answers the platform layer's message box requests with QMessageBoxes. The installed handler
 * translates the request's icon and buttons, blocks in the box's own event loop until it closes,
 * and translates the pressed button back to an Answer constant.
 */
#include "QtMessageBoxes.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

QMessageBox::Icon IconOf(MessageBoxIcon icon)
{
    switch (icon) {
    case MessageBoxIcon::Error:
        return QMessageBox::Critical;
    case MessageBoxIcon::Question:
        return QMessageBox::Question;
    case MessageBoxIcon::Warning:
        return QMessageBox::Warning;
    case MessageBoxIcon::Information:
        return QMessageBox::Information;
    case MessageBoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

int ShowQtMessageBox(const MessageBoxRequest& request, QWidget* mainWindow)
{
    // Every box stands centred over the window it is about: the dialog being answered, else
    // the main window, whoever owns it.
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : mainWindow;
    const bool question = request.Buttons == MessageBoxButtons::YesNo;
    QMessageBox box(IconOf(request.Icon), QString::fromStdString(request.Caption),
                    QString::fromStdString(request.Text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    // File names in the texts must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    if (!question)
        box.setDefaultButton(QMessageBox::Ok);
    else
        box.setDefaultButton(request.DefaultAnswer == AnswerNo ? QMessageBox::No : QMessageBox::Yes);
    const int answer = box.exec();
    // A one-button box answers OK however it was closed, Escape included.
    if (!question)
        return AnswerOk;
    // Whatever is not Yes counts as No, so closing a question without choosing declines it.
    return answer == QMessageBox::Yes ? AnswerYes : AnswerNo;
}

} // namespace

void InstallQtMessageBoxes(QWidget* mainWindow)
{
    // The handler is kept after this call and may outlive the window. QPointer turns null when the
    // window is destroyed, so a later box gets no dangling parent.
    QPointer<QWidget> owner(mainWindow);
    SetMessageBoxHandler([owner](const MessageBoxRequest& request) { return ShowQtMessageBox(request, owner); });
    SetBeepHandler([] { QApplication::beep(); });
}
