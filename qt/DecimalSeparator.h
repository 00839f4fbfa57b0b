#pragma once

// The decimal separator of the user's locale, as the number texts of the logic take it; a
// point where the locale's separator is not a single 8-bit character.
char DecimalSeparator();
