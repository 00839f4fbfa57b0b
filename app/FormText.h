#pragma once

#include <QLineEdit>

#include <string>

// A text box's text as the logic reads it.
inline std::string TextOf(const QLineEdit* edit)
{
    return edit->text().toStdString();
}
