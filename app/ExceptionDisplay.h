#pragma once

#include <exception>

// The application's exception display: the message of an exception that escaped an event
// handler, in an error box captioned with the program's title.
void ShowException(const std::exception& error);

// Runs an event handler. An exception of the class library (a bitmap that cannot be read, a
// text that is no integer) that escapes it is shown by the exception display, and the program
// goes on with the next event.
template <class Handler>
void RunHandler(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}
