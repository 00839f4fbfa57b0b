/* The least work a job's reading can be: sonopix_floor decode FILE decodes a JPEG (libjpeg) or
 * PNG (libpng) into 32-bit pixels in memory, as the converter holds them; sonopix_floor read
 * FILE reads the file whole into memory. Nothing else: no census, no sound, no output. The
 * benchmarks run it as a process beside the converter, so that both pay a process's start. */

#include <fcntl.h>
#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* libjpeg's header needs size_t and FILE declared first. */
#include <jpeglib.h>
#include <png.h>

struct JpegFailure {
    struct jpeg_error_mgr Manager;
    jmp_buf Back;
};

static void OnJpegError(j_common_ptr info)
{
    longjmp(((struct JpegFailure*)info->err)->Back, 1);
}

static int DecodeJpeg(FILE* file)
{
    struct jpeg_decompress_struct info;
    struct JpegFailure failure;
    unsigned char* volatile pixels = NULL;
    info.err = jpeg_std_error(&failure.Manager);
    failure.Manager.error_exit = OnJpegError;
    if (setjmp(failure.Back)) {
        jpeg_destroy_decompress(&info);
        free(pixels);
        return 1;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBX;
    jpeg_start_decompress(&info);
    const size_t rowBytes = (size_t)info.output_width * 4;
    pixels = malloc(rowBytes * info.output_height);
    if (!pixels)
        longjmp(failure.Back, 1);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    free(pixels);
    return 0;
}

static int DecodePng(const char* path)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return 1;
    image.format = PNG_FORMAT_RGBA;
    void* pixels = malloc(PNG_IMAGE_SIZE(image));
    const int ok = pixels && png_image_finish_read(&image, NULL, pixels, 0, NULL);
    free(pixels);
    png_image_free(&image);
    return ok ? 0 : 1;
}

static int Decode(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return 1;
    unsigned char signature[2] = {0, 0};
    const size_t got = fread(signature, 1, 2, file);
    rewind(file);
    int status = 1;
    if (got == 2 && signature[0] == 0xFF && signature[1] == 0xD8)
        status = DecodeJpeg(file);
    fclose(file);
    if (got == 2 && signature[0] == 0x89 && signature[1] == 'P')
        status = DecodePng(path);
    return status;
}

static int ReadWhole(const char* path)
{
    const int file = open(path, O_RDONLY);
    struct stat status;
    if (file < 0 || fstat(file, &status) != 0)
        return 1;
    unsigned char* bytes = malloc((size_t)status.st_size + 1);
    size_t done = 0;
    while (bytes && done < (size_t)status.st_size) {
        const ssize_t n = read(file, bytes + done, (size_t)status.st_size - done);
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(file);
    free(bytes);
    return done == (size_t)status.st_size ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "decode") == 0)
        return Decode(argv[2]);
    if (argc == 3 && strcmp(argv[1], "read") == 0)
        return ReadWhole(argv[2]);
    fprintf(stderr, "usage: sonopix_floor decode|read FILE\n");
    return 2;
}
