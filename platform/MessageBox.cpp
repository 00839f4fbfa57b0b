/*
 * Routes message boxes and beeps through one replaceable handler each. Without a handler, a box
 * becomes a line on stderr with a fixed answer, and a beep is silent. ShowErrorBox goes through
 * ShowMessageBox, so an installed handler receives errors too.
 */
#include "MessageBox.h"

#include <cstdio>
#include <utility>

namespace {

MessageBoxHandler& CurrentMessageBoxHandler()
{
    // Built on first use, so a handler can be installed even during another file's static
    // initialisation.
    static MessageBoxHandler handler;
    return handler;
}

BeepHandler& CurrentBeepHandler()
{
    static BeepHandler handler;
    return handler;
}

} // namespace

int ShowMessageBox(const MessageBoxRequest& request)
{
    if (auto& handler = CurrentMessageBoxHandler())
        return handler(request);
    std::fprintf(stderr, "%s: %s\n", request.Caption.c_str(), request.Text.c_str());
    return request.Buttons == MessageBoxButtons::YesNo ? AnswerNo : AnswerOk;
}

void ShowErrorBox(const std::string& text, MessageBoxOwner owner)
{
    ShowMessageBox({text, "Error", MessageBoxButtons::Ok, MessageBoxIcon::Error, owner});
}

void MessageBeep()
{
    if (auto& handler = CurrentBeepHandler())
        handler();
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(CurrentMessageBoxHandler(), std::move(handler));
}

BeepHandler SetBeepHandler(BeepHandler handler)
{
    return std::exchange(CurrentBeepHandler(), std::move(handler));
}
