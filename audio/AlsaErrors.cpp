#include "AlsaErrors.h"

#include "AlsaLibrary.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

thread_local std::string t_FirstAlsaMessage;

void KeepFirstAlsaMessage(const char*, int, const char*, int, const char* format, ...)
{
    if (!t_FirstAlsaMessage.empty())
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    t_FirstAlsaMessage = text;
}

std::string TakeFirstAlsaMessage()
{
    std::string message;
    message.swap(t_FirstAlsaMessage);
    return message;
}

} // namespace

void InstallAlsaErrorHandler()
{
    static std::once_flag installed;
    std::call_once(installed, [] { Alsa().snd_lib_error_set_handler(KeepFirstAlsaMessage); });
}

void ForgetAlsaMessages()
{
    t_FirstAlsaMessage.clear();
}

// A sound server's plugin reports a server that is not there as a network failure ("Host is
// down", "Connection refused"), which tells a user nothing; its own line says the same again.
std::string AlsaErrorText(const std::string& what, int error)
{
    std::string detail = TakeFirstAlsaMessage();
    if (error == -EHOSTDOWN || error == -ECONNREFUSED)
        return what + ": the sound server is not running";
    while (!detail.empty() && std::isspace(static_cast<unsigned char>(detail.back())))
        detail.pop_back();
    std::string line = what + ": " + Alsa().snd_strerror(error);
    if (!detail.empty())
        line += " (" + detail + ")";
    return line;
}
