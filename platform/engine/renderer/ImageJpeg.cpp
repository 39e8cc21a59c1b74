// JPEG pictures through libjpeg-turbo: baseline, progressive and arithmetic
// coded, grey, YCbCr, RGB, CMYK and YCCK, read from memory into RGB.
// libjpeg reports errors by calling error_exit, which by default ends the
// process: here it keeps the message as the reason and jumps back. Its
// warnings (data it recovers from) refuse nothing: the first is kept for the
// loader's log, as the library's own tools print it.
// A picture costs a pass over its coefficients per scan: the scans are
// counted from the markers before decoding (one pass over the bytes) and a
// file with more than its picture may take is refused at that cost.
#include <csetjmp>
#include <cstddef>
#include <cstdio> // before jpeglib.h, which uses both
#include <cstring>
#include <jpeglib.h>
#include <jerror.h> // the warning a cut-short file gives

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "renderer/ImageFormats.h"

namespace cc {
namespace image_formats {

namespace {

// A progressive picture takes about ten scans, each of which may cost a pass
// over every coefficient: scans times pixels is at most 16 scans of the
// largest picture (2^30), and never more than 500 scans.
constexpr int kMostJpegScans = 500;
constexpr uint64_t kJpegScanPixels = uint64_t(16) * uint64_t(kMaxImagePixels);

int mostScansOf(uint64_t pixels)
{
    return static_cast<int>(std::min<uint64_t>(kMostJpegScans, kJpegScanPixels / std::max<uint64_t>(pixels, 1)));
}

std::string tooManyScans(j_decompress_ptr info, int most)
{
    return "JPEG: more than " + std::to_string(most) + " scans, the most a picture of " +
           std::to_string(info->image_width) + " x " + std::to_string(info->image_height) + " pixels may take";
}

// The scans libjpeg reads: the scan headers before the end-of-image marker,
// each marker found as libjpeg finds it (bytes before a 0xFF skipped, then
// fill bytes; 0xFF 0x00 is a data byte, restart markers, TEM and SOI have
// no length). One pass over the bytes, ended past `most` scans.
int countScans(const unsigned char* data, size_t size, int most)
{
    int scans = 0;
    size_t at = 2;
    while (at < size) {
        const void* next = std::memchr(data + at, 0xff, size - at);
        if (next == nullptr)
            break;
        at = static_cast<size_t>(static_cast<const unsigned char*>(next) - data) + 1;
        while (at < size && data[at] == 0xff)
            ++at;
        if (at >= size)
            break;
        const unsigned marker = data[at++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue;
        if (marker == 0xd9)
            break;
        if (marker == 0xda && ++scans > most)
            break;
        if (at + 2 > size)
            break;
        at += std::max<size_t>(2, size_t(data[at]) << 8 | data[at + 1]);
    }
    return scans;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    std::string* reason;
    std::string* warning;
};

void keepJpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (errors->reason->empty()) {
        char text[JMSG_LENGTH_MAX];
        errors->manager.format_message(info, text);
        *errors->reason = std::string("JPEG: ") + text;
    }
    std::longjmp(errors->jump, 1);
}

// libjpeg passes only the first warning on (error_exit is ours).
void keepJpegWarning(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (errors->warning->empty()) {
        char text[JMSG_LENGTH_MAX];
        errors->manager.format_message(info, text);
        *errors->warning = std::string("JPEG: ") + text;
    }
}

// The encoded bytes, handed to libjpeg whole. A file that ends before its
// picture does is read as libjpeg's own sources read it: a warning, then an
// end-of-image marker in place of the missing bytes (the rest of the picture
// comes out as the library fills it). A header cut short is refused.
struct JpegSource {
    jpeg_source_mgr manager;
    bool headerRead;
    std::string* reason;
};

const JOCTET kEndOfImage[2] = {0xff, JPEG_EOI};

void startJpegSource(j_decompress_ptr) {}

boolean fillJpegSource(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    if (!source->headerRead) {
        *source->reason = "JPEG: the file is cut short (its header is incomplete)";
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
        return FALSE;
    }
    info->err->msg_code = JWRN_JPEG_EOF;
    info->err->emit_message(reinterpret_cast<j_common_ptr>(info), -1);
    source->manager.next_input_byte = kEndOfImage;
    source->manager.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

// A skip past the end lands on the inserted end-of-image marker.
void skipJpegSource(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    if (count <= 0)
        return;
    while (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
        count -= static_cast<long>(source->bytes_in_buffer);
        fillJpegSource(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void endJpegSource(j_decompress_ptr) {}

// Stops at the scan past the most the picture may take, should libjpeg
// read more than the markers counted.
struct JpegProgress {
    jpeg_progress_mgr manager;
    int mostScans;
};

void countJpegScans(j_common_ptr common)
{
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    const int most = reinterpret_cast<JpegProgress*>(info->progress)->mostScans;
    if (info->input_scan_number > most) {
        auto* errors = reinterpret_cast<JpegErrors*>(info->err);
        *errors->reason = tooManyScans(info, most);
        std::longjmp(errors->jump, 1);
    }
}

// Reads the picture into `picture`; every object with a destructor lives in
// the caller's frame, since errors jump back here past libjpeg's frames.
bool readJpeg(jpeg_decompress_struct* info, JpegSource* source, JpegProgress* progress, Picture* picture,
              std::vector<unsigned char>* row, std::string* reason)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(info);
    info->src = &source->manager;
    info->progress = &progress->manager;
    const unsigned char* const data = source->manager.next_input_byte;
    const size_t size = source->manager.bytes_in_buffer;
    jpeg_read_header(info, TRUE);
    source->headerRead = true;
    if (!withinCaps(info->image_width, info->image_height, *reason))
        return false;
    progress->mostScans = mostScansOf(uint64_t(info->image_width) * info->image_height);
    if (countScans(data, size, progress->mostScans) > progress->mostScans) {
        *reason = tooManyScans(info, progress->mostScans);
        return false;
    }
    // CMYK and YCCK come out as CMYK, the others as RGB.
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(info);
    const size_t width = info->output_width;
    if (info->output_width != info->image_width || info->output_height != info->image_height ||
        info->output_components != (cmyk ? 4 : 3)) {
        *reason = "JPEG: the pixel layout does not read";
        return false;
    }
    allocate(*picture, info->output_width, info->output_height, false);
    row->resize(width * 4);
    while (info->output_scanline < info->output_height) {
        const size_t y = info->output_scanline;
        unsigned char* out = picture->pixels.data() + y * width * 3;
        JSAMPROW rows[1] = {cmyk ? row->data() : out};
        if (jpeg_read_scanlines(info, rows, 1) != 1) {
            *reason = "JPEG: the picture data is broken";
            return false;
        }
        // Adobe's CMYK is stored inverted: each colour is its ink's complement
        // times the black's.
        if (cmyk)
            for (size_t x = 0; x < width; ++x) {
                const unsigned char* p = row->data() + x * 4;
                for (int c = 0; c < 3; ++c)
                    out[x * 3 + c] = static_cast<unsigned char>((p[c] * p[3] + 127) / 255);
            }
    }
    jpeg_finish_decompress(info);
    return true;
}

} // namespace

bool decodeJpeg(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    // The frame header is found and judged against the caps first: libjpeg
    // reads on to the first scan before it tells the size.
    HeaderJudgement judged;
    if (!judgeHeader(data, size, judged, reason))
        return false;
    JpegErrors errors;
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = keepJpegError;
    errors.manager.output_message = keepJpegWarning;
    errors.reason = &reason;
    errors.warning = &picture.warning;
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    info.err = &errors.manager;
    JpegSource source;
    std::memset(&source, 0, sizeof source);
    source.manager.next_input_byte = data;
    source.manager.bytes_in_buffer = size;
    source.manager.init_source = startJpegSource;
    source.manager.fill_input_buffer = fillJpegSource;
    source.manager.skip_input_data = skipJpegSource;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = endJpegSource;
    source.reason = &reason;
    JpegProgress progress;
    std::memset(&progress, 0, sizeof progress);
    progress.manager.progress_monitor = countJpegScans;
    progress.mostScans = kMostJpegScans;
    std::vector<unsigned char> row;
    const bool read = readJpeg(&info, &source, &progress, &picture, &row, &reason);
    jpeg_destroy_decompress(&info);
    if (!read && reason.empty())
        reason = "JPEG: the picture data is broken";
    return read;
}

} // namespace image_formats
} // namespace cc
