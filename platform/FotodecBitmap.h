#pragma once

/* The bitmap record that the picture-decoding library hands to the program: the library's
 * counterpart of a bitmap handle. Plain C, so that the library and the program agree on it
 * whatever they are built with.
 *
 * Memory: the library allocates the record and its pixels together with one malloc(); the
 * record's Pixels point into that same block, just behind the record. Whoever receives a
 * record owns it and releases it with one free() of the record itself; nothing else frees
 * it (SetBitmapHandle in platform/BitmapHandle.h does this for the program). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FotodecBitmap {
    int32_t Width;    /* pixels, 1 or more */
    int32_t Height;   /* pixels, 1 or more; Width * Height is at most kMaxPicturePixels */
    uint32_t* Pixels; /* Width * Height pixels, rows from the top, each 0x00BBGGRR as TColor */
} FotodecBitmap;

/* A bitmap handle: a record, or null for no picture. */
typedef FotodecBitmap* HBITMAP;

/* The library's one export: decodes the picture file at path (NUL-terminated) into a new
 * record, or returns null when it produced no picture. */
typedef HBITMAP (*FotodecLoadFunction)(const char* path);

#ifdef __cplusplus
}
#endif
