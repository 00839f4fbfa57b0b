#include "JpegDecoder.h"

#include "ExifOrientation.h"
#include "PictureOrientation.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstddef>

namespace fotodec {

namespace {

// A crafted progressive file can hold thousands of tiny scans that each take a pass over the
// whole picture; no encoder writes more than a few dozen.
constexpr int kMaxScans = 500;
// A message code of our own, beyond libjpeg's, for that refusal.
constexpr int kTooManyScans = -1;
constexpr unsigned kWholeMarker = 0xFFFF;
constexpr int kRgbxBytes = 4;
constexpr std::uint32_t kColorBits = 0xFFFFFFu;

// libjpeg reports errors and warnings through this manager; both that refuse the file jump
// back to the step that is running. Plain data only: the jump skips destructors.
struct JpegErrors {
    jpeg_error_mgr Manager{}; // first, so that libjpeg's pointer to it points to the whole
    std::jmp_buf Return{};
    int Code = 0;
    int Parameter = 0;
    char Message[JMSG_LENGTH_MAX] = {};
    // The file ended without its end marker; libjpeg then supplies one.
    bool EndMissing = false;
    // The first damage in the data that the picture is decoded despite, as djpeg does.
    int DamageCode = 0;
    char DamageMessage[JMSG_LENGTH_MAX] = {};
};

JpegErrors& ErrorsOf(j_common_ptr jpeg)
{
    return *reinterpret_cast<JpegErrors*>(jpeg->err);
}

[[noreturn]] void Refuse(j_common_ptr jpeg, int code)
{
    JpegErrors& errors = ErrorsOf(jpeg);
    errors.Code = code;
    errors.Parameter = jpeg->err->msg_parm.i[0];
    if (code != kTooManyScans)
        (*jpeg->err->format_message)(jpeg, errors.Message);
    std::longjmp(errors.Return, 1);
}

// The warnings after which the picture is still whole, as djpeg shows it.
bool LeavesThePictureWhole(int code)
{
    switch (code) {
    case JWRN_EXTRANEOUS_DATA: // stray bytes before a marker, common in cameras' files
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_ICC: // the colour profile is not used
        return true;
    default:
        return false;
    }
}

// Damaged entropy-coded data: libjpeg fills what it cannot decode and goes on, as djpeg and
// viewers show such a file.
bool IsDamage(int code)
{
    switch (code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

// Once the end of the file has come early, whatever fails after it fails for that reason.
void OnError(j_common_ptr jpeg)
{
    Refuse(jpeg, ErrorsOf(jpeg).EndMissing ? JWRN_JPEG_EOF : jpeg->err->msg_code);
}

void KeepDamage(j_common_ptr jpeg)
{
    JpegErrors& errors = ErrorsOf(jpeg);
    if (errors.DamageCode != 0)
        return;
    errors.DamageCode = jpeg->err->msg_code;
    (*jpeg->err->format_message)(jpeg, errors.DamageMessage);
}

// Level -1 is a warning; higher levels are traces, which say nothing about the picture. The
// end of the file is only noted: a file that lacks no more than its end marker is whole, and
// data that is cut short shows as damage right after it.
void OnMessage(j_common_ptr jpeg, int level)
{
    const int code = jpeg->err->msg_code;
    if (level >= 0 || LeavesThePictureWhole(code))
        return;
    JpegErrors& errors = ErrorsOf(jpeg);
    if (code == JWRN_JPEG_EOF)
        errors.EndMissing = true;
    else if (IsDamage(code) && errors.EndMissing)
        Refuse(jpeg, JWRN_JPEG_EOF);
    else if (IsDamage(code))
        KeepDamage(jpeg);
    else
        Refuse(jpeg, code);
}

void Silently(j_common_ptr) {}

void OnProgress(j_common_ptr jpeg)
{
    if (reinterpret_cast<j_decompress_ptr>(jpeg)->input_scan_number > kMaxScans)
        Refuse(jpeg, kTooManyScans);
}

// One file being read: libjpeg's state with its error and progress managers.
class JpegReading {
public:
    JpegReading()
    {
        m_Jpeg.err = jpeg_std_error(&m_Errors.Manager);
        m_Errors.Manager.error_exit = OnError;
        m_Errors.Manager.emit_message = OnMessage;
        m_Errors.Manager.output_message = Silently;
        m_Progress.progress_monitor = OnProgress;
    }
    ~JpegReading()
    {
        if (m_bCreated)
            jpeg_destroy_decompress(&m_Jpeg);
    }
    JpegReading(const JpegReading&) = delete;
    JpegReading& operator=(const JpegReading&) = delete;

    jpeg_decompress_struct m_Jpeg{};
    JpegErrors m_Errors;
    jpeg_progress_mgr m_Progress{};
    bool m_bCreated = false;
};

// Each step sets the jump target for libjpeg's refusals, so nothing in it may need a destructor.
bool ReadHeader(JpegReading& reading, std::span<const std::uint8_t> bytes)
{
    if (setjmp(reading.m_Errors.Return))
        return false;
    jpeg_create_decompress(&reading.m_Jpeg);
    reading.m_bCreated = true;
    reading.m_Jpeg.progress = &reading.m_Progress;
    jpeg_mem_src(&reading.m_Jpeg, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&reading.m_Jpeg, JPEG_APP0 + 1, kWholeMarker);
    jpeg_read_header(&reading.m_Jpeg, TRUE);
    return true;
}

int OrientationOf(const jpeg_decompress_struct& jpeg)
{
    for (jpeg_saved_marker_ptr marker = jpeg.marker_list; marker; marker = marker->next) {
        const std::span<const std::uint8_t> payload(marker->data, marker->data_length);
        if (marker->marker == JPEG_APP0 + 1 && IsExifBlock(payload))
            return ReadExifOrientation(payload);
    }
    return 1;
}

bool IsCmyk(const jpeg_decompress_struct& jpeg)
{
    return jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
}

std::uint32_t PackColor(unsigned red, unsigned green, unsigned blue)
{
    return red | (green << 8) | (blue << 16);
}

// CMYK JPEGs are written with inverted inks (255 is no ink), as Adobe's programs do and as
// libjpeg hands them back, so the ink that is left over lets the light through:
// red = C * K / 255 and likewise for green and blue.
std::uint32_t InvertedCmykColor(const JSAMPLE* p)
{
    auto mix = [](unsigned ink, unsigned black) { return (ink * black + 127) / 255; };
    return PackColor(mix(p[0], p[3]), mix(p[1], p[3]), mix(p[2], p[3]));
}

void PackRow(const JSAMPLE* samples, std::uint32_t* row, JDIMENSION width, bool cmyk)
{
    for (JDIMENSION x = 0; x < width; ++x, samples += kRgbxBytes)
        row[x] = cmyk ? InvertedCmykColor(samples) : PackColor(samples[0], samples[1], samples[2]);
}

// Whether the scans read hold the whole picture, for a file whose end came before its end
// marker. A file of one scan does once its data had no gap; a progressive file does when every
// coefficient was refined to its last bit; a sequential file of several scans may lack one
// component's scan, which nothing tells, so it is not taken.
bool HasAllScans(const jpeg_decompress_struct& jpeg)
{
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&jpeg)))
        return true;
    if (!jpeg.progressive_mode || !jpeg.coef_bits)
        return false;
    for (int component = 0; component < jpeg.num_components; ++component)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (jpeg.coef_bits[component][k] != 0)
                return false;
    return true;
}

// Through a row of the library's own, placed where the orientation puts it; CMYK converted.
void DecodeRowByRow(jpeg_decompress_struct& jpeg, FotodecBitmap& record, const PictureOrientation& orientation,
                    bool cmyk)
{
    auto common = reinterpret_cast<j_common_ptr>(&jpeg);
    JSAMPARRAY samples = (*jpeg.mem->alloc_sarray)(common, JPOOL_IMAGE, jpeg.output_width * kRgbxBytes, 1);
    auto* row = static_cast<std::uint32_t*>(
        (*jpeg.mem->alloc_large)(common, JPOOL_IMAGE, jpeg.output_width * sizeof(std::uint32_t)));
    // Rows that land in order from the top are final at once; the caller may count them while
    // the rest is decoded.
    const bool topDown = orientation.KeepsRowsFromTheTop();
    while (jpeg.output_scanline < jpeg.output_height) {
        const int y = static_cast<int>(jpeg.output_scanline);
        jpeg_read_scanlines(&jpeg, samples, 1);
        PackRow(samples[0], row, jpeg.output_width, cmyk);
        orientation.PlaceRow(record, y, row);
        if (topDown)
            PixelSource::RowsDone(record, y + 1);
    }
}

// A picture as stored goes straight into the record, several rows a call: RGBX bytes are the
// record's 0x??BBGGRR on a little-endian machine, and only the X byte, which libjpeg sets to
// 0xFF, is cleared while the rows are still in the cache.
void DecodeInPlace(jpeg_decompress_struct& jpeg, FotodecBitmap& record)
{
    constexpr JDIMENSION kRowsAtOnce = 16;
    const std::size_t width = jpeg.output_width;
    JSAMPROW rows[kRowsAtOnce];
    while (jpeg.output_scanline < jpeg.output_height) {
        const JDIMENSION first = jpeg.output_scanline;
        const JDIMENSION count = std::min(kRowsAtOnce, jpeg.output_height - first);
        for (JDIMENSION n = 0; n < count; ++n)
            rows[n] = reinterpret_cast<JSAMPROW>(record.Pixels + (first + n) * width);
        const JDIMENSION done = jpeg_read_scanlines(&jpeg, rows, count);
        std::uint32_t* pixels = record.Pixels + first * width;
        for (std::size_t i = 0; i < done * width; ++i)
            pixels[i] &= kColorBits;
        PixelSource::RowsDone(record, static_cast<int>(first + done));
    }
}

bool DecodeRows(JpegReading& reading, FotodecBitmap& record, const PictureOrientation& orientation)
{
    if (setjmp(reading.m_Errors.Return))
        return false;
    jpeg_decompress_struct& jpeg = reading.m_Jpeg;
    const bool cmyk = IsCmyk(jpeg);
    jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
    jpeg.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&jpeg);
    if (jpeg.output_components != kRgbxBytes)
        ERREXIT(&jpeg, JERR_CONVERSION_NOTIMPL);
    // The record has the header's size; nothing else may be written into it.
    if (jpeg.output_width != jpeg.image_width || jpeg.output_height != jpeg.image_height)
        ERREXIT(&jpeg, JERR_NOTIMPL);
    auto common = reinterpret_cast<j_common_ptr>(&jpeg);
    if (!cmyk && orientation.IsAsStored() && std::endian::native == std::endian::little)
        DecodeInPlace(jpeg, record);
    else
        DecodeRowByRow(jpeg, record, orientation, cmyk);
    if (reading.m_Errors.EndMissing && !HasAllScans(jpeg))
        Refuse(common, JWRN_JPEG_EOF);
    jpeg_finish_decompress(&jpeg);
    return true;
}

std::string WhyRefused(const JpegErrors& errors)
{
    const std::string message = errors.Message;
    switch (errors.Code) {
    case kTooManyScans:
        return "the progressive JPEG has more than " + std::to_string(kMaxScans) + " scans";
    case JWRN_JPEG_EOF:
        return "the file ends before its picture data does";
    case JERR_BAD_PRECISION:
        return "the JPEG has " + std::to_string(errors.Parameter) + "-bit samples; only 8-bit samples are supported";
    case JERR_ARITH_NOTIMPL:
        return "arithmetic-coded JPEGs are not supported";
    case JERR_SOF_UNSUPPORTED:
        return "lossless and hierarchical JPEGs are not supported";
    case JERR_IMAGE_TOO_BIG:
        return "the JPEG is wider or taller than the " + std::to_string(JPEG_MAX_DIMENSION) + " pixels JPEG allows";
    case JERR_CONVERSION_NOTIMPL:
    case JERR_BAD_J_COLORSPACE:
        return "the JPEG's colour space is not supported";
    case JERR_FRACT_SAMPLE_NOTIMPL:
        return "the JPEG's sampling factors are not supported";
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        return "the JPEG data is damaged (" + message + ")";
    default:
        return "the JPEG file is damaged or of a kind that is not supported (" + message + ")";
    }
}

} // namespace

DecodeResult DecodeJpeg(std::span<const std::uint8_t> bytes, long long maxPixels)
{
    JpegReading reading;
    if (!ReadHeader(reading, bytes))
        return DecodeResult::Refused(WhyRefused(reading.m_Errors));
    const jpeg_decompress_struct& jpeg = reading.m_Jpeg;
    const PictureOrientation orientation(OrientationOf(jpeg), static_cast<int>(jpeg.image_width),
                                         static_cast<int>(jpeg.image_height));
    DecodeResult result = AllocatePicture(orientation.ShownWidth(), orientation.ShownHeight(), maxPixels);
    if (!result.Record)
        return result;
    if (!DecodeRows(reading, *result.Record, orientation))
        return DecodeResult::Refused(WhyRefused(reading.m_Errors));
    if (reading.m_Errors.DamageCode != 0)
        result.Warning = std::string("the JPEG data is damaged (") + reading.m_Errors.DamageMessage +
                         "); the picture is shown as far as it could be decoded";
    return result;
}

} // namespace fotodec
