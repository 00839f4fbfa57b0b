#pragma once

/* The call interface of the picture-decoding library, libfotodec.so.
 *
 * The bitmap record that the picture-decoding library hands to the program: the library's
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


/* The library's export _LoadJpegBitmapHandle: decodes the picture file at path (NUL-terminated)
 * into a new record, or returns null when it produced no picture. */
typedef FotodecBitmap* (*FotodecLoadFunction)(const char* path);

/* The library's export _GetLastLoadError: why the calling thread's last _LoadJpegBitmapHandle
 * produced no picture, as a short English text that completes "could not decode this file: "
 * (for example "the file ends before its picture data does"). After a call that produced a
 * picture it is empty, or names the damage that the picture was decoded despite ("the JPEG data
 * is damaged (...)"); empty before the thread's first call; never null.
 *
 * Memory: the text belongs to the library, one per thread. It stays valid and unchanged until
 * the same thread calls _LoadJpegBitmapHandle again, the thread ends or the library is
 * unloaded; the caller copies it if it needs it longer and never frees it. A library without
 * this export (an older build) says nothing about its failures. */
typedef const char* (*FotodecErrorFunction)(void);

/* Where the library's export _LoadBitmapInto decodes to: called once, when the picture's size
 * is known, with the caller's context; returns room for width * height pixels that the caller
 * owns, or null to refuse the picture (too little memory). */
typedef uint32_t* (*FotodecPixelsFunction)(void* context, int32_t width, int32_t height);

/* The library's export _LoadBitmapInto: decodes as _LoadJpegBitmapHandle does, but into the
 * pixels that pixels(context, ...) gives, without a copy. The record returned is released with
 * one free() as ever; the pixels stay the caller's, and the record's Pixels point to them
 * unless the decoder had to use memory of its own (then they lie behind the record, as for
 * _LoadJpegBitmapHandle). On a refusal (null) the caller's pixels may hold part of the picture.
 * A library without this export (an older build) decodes through _LoadJpegBitmapHandle only. */
typedef FotodecBitmap* (*FotodecLoadIntoFunction)(const char* path, FotodecPixelsFunction pixels, void* context);

/* Told by the library's export _LoadBitmapIntoByRows that rows 0 ... rows-1 of the caller's
 * pixels hold their final values: the library writes them no more, and they stay where they are
 * until the call returns. Called on the decoding thread, with rows growing from one call to the
 * next; never for a picture that is decoded into memory of the library's own. */
typedef void (*FotodecRowsFunction)(void* context, int32_t rows);

/* The library's export _LoadBitmapIntoByRows: decodes as _LoadBitmapInto does, and tells
 * rows(context, ...) of the rows that are finished while it goes on with the others, so that
 * the caller can read them before the picture is whole. Decoders and orientations that finish
 * no rows before the end tell nothing. A library without this export (an older build) decodes
 * through _LoadBitmapInto only. */
typedef FotodecBitmap* (*FotodecLoadByRowsFunction)(const char* path, FotodecPixelsFunction pixels,
                                                    FotodecRowsFunction rows, void* context);

#ifdef __cplusplus
}
#endif
