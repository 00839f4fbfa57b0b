/*
 * Holds one program-wide chooser pointer, null until set; setting it hands back the previous one
 * for later restoring.
 */
#include "ChannelChooser.h"

#include <utility>

namespace {

ChannelChooser*& CurrentChooser()
{
    static ChannelChooser* chooser = nullptr;
    return chooser;
}

} // namespace

ChannelChooser* SetChannelChooser(ChannelChooser* chooser)
{
    return std::exchange(CurrentChooser(), chooser);
}

ChannelChooser* GetChannelChooser()
{
    return CurrentChooser();
}
