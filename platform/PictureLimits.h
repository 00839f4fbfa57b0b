#pragma once

// The largest picture any reader accepts, checked against the file's header before anything
// of that size is allocated: 2^28 pixels (1 GiB of 32-bit pixels), about 16384 x 16384.
constexpr long long kMaxPicturePixels = 1LL << 28;

constexpr bool IsAcceptablePictureSize(long long width, long long height)
{
    return width > 0 && height > 0 && width <= kMaxPicturePixels && height <= kMaxPicturePixels &&
           width * height <= kMaxPicturePixels;
}
