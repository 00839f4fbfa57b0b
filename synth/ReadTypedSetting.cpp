#include "ReadTypedSetting.h"

#include "palette/TColorTone.h"

double ReadTypedSetting(const std::string& text, char decimalSeparator)
{
    // Beyond the single range the rounding gives +-infinity (IEEE arithmetic), which the
    // conversion then refuses as too long or as no finite range.
    return static_cast<float>(TextToNumber(text, decimalSeparator));
}
