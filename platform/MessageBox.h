#pragma once

#include <functional>
#include <string>

// Message boxes and the beep. The window installs handlers that show real dialogs; tests
// install handlers that record the request and answer it; without a handler the text goes
// to stderr and the answer is OK (or No for a question).

enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxIcon { None, Error, Question, Warning, Information };
// Who owns the box: nobody, the application, or the main window.
enum class MessageBoxOwner { None, Application, MainWindow };

constexpr int AnswerOk = 1;
constexpr int AnswerCancel = 2;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;

struct MessageBoxRequest {
    std::string Text;
    std::string Caption;
    MessageBoxButtons Buttons = MessageBoxButtons::Ok;
    MessageBoxIcon Icon = MessageBoxIcon::None;
    MessageBoxOwner Owner = MessageBoxOwner::None;
    // The answer that Enter gives to a question (AnswerYes or AnswerNo).
    int DefaultAnswer = AnswerYes;
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
using BeepHandler = std::function<void()>;

// Shows the box and returns the button pressed (AnswerOk, AnswerYes, AnswerNo).
int ShowMessageBox(const MessageBoxRequest& request);
// Shortcut for the one-button error box captioned "Error".
void ShowErrorBox(const std::string& text, MessageBoxOwner owner = MessageBoxOwner::None);
void MessageBeep();

// Both return the handler they replace; an empty handler restores the default.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
BeepHandler SetBeepHandler(BeepHandler handler);
