#pragma once

#include <QSettings>

// The program's settings, kept between runs in ~/.config/sonopix/sonopix.conf.
inline QSettings ProgramSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sonopix"), QStringLiteral("sonopix"));
}
