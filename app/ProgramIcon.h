#pragma once

#include <QIcon>

// The program's icon in all its sizes, for every window of the program.
QIcon ProgramIcon();
