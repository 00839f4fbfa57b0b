/*
 * Keeps the program-wide chooser pointer in a function-local static that starts null; setting it
 * swaps the pointers and owns neither.
 */
#include "TChannelChooser.h"

#include <utility>

namespace {

TChannelChooser*& CurrentChooser()
{
    static TChannelChooser* chooser = nullptr;
    return chooser;
}

} // namespace

TChannelChooser* SetChannelChooser(TChannelChooser* chooser)
{
    return std::exchange(CurrentChooser(), chooser);
}

TChannelChooser* GetChannelChooser()
{
    return CurrentChooser();
}
