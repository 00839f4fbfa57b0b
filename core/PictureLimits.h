#pragma once

// The largest picture any reader accepts, in pixels (width x height). At 4 bytes a pixel this
// is 1 GiB of TColor; every reader checks it against the header before it allocates anything.
constexpr long long kMaxPicturePixels = 1LL << 28;
