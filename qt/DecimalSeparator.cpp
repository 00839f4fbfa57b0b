/*
 * Takes the separator from Qt's default locale; a non-ASCII one becomes a point.
 */
#include "DecimalSeparator.h"

#include <QLocale>

char DecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    if (point.size() != 1 || point.at(0).unicode() > 0x7F)
        return '.';
    return point.at(0).toLatin1();
}
