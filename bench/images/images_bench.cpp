// Decoding the same JPEG and GIF files four ways: through the engine's
// reader (libjpeg-turbo, giflib), through stb_image (the reader before),
// by the bare library call with no engine code around it, and by the
// library's own tool (djpeg, gif2rgb) run as a process, which pays its start
// and is timed by the wall clock (the others by the process's CPU time).
// The files are made here: a 1024 x 768 photograph-like JPEG (4:2:0, quality
// 90) and a 512 x 512 GIF of 256 colours, the first of 8 frames, encoded by
// giflib. Each runs 0.2 s to warm up first. Counters: MPx_per_s (decoded
// pixels a second).
#include <gif_lib.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstddef>
#include <cstdio> // before jpeglib.h, which uses both
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "renderer/ImageFormats.h"

namespace {

constexpr int kJpegWidth = 1024, kJpegHeight = 768;
constexpr int kGifSide = 512, kGifFrames = 8;

// Smooth gradients with fine texture, as a photograph has.
unsigned char sample(int x, int y, int c)
{
    // The sum stays within 127 - 110 = 17 and 127 + 110 = 237, so the clamp below only guards the
    // cast if the amplitudes are raised. x ^ y changes abruptly between neighbouring pixels and
    // gives the texture; c shifts the phases so that the channels differ.
    const double v = 127 + 80 * std::sin(x * 0.013 + c) * std::cos(y * 0.017 - c) + 30 * std::sin((x ^ y) * 0.7 + c);
    return static_cast<unsigned char>(std::fmax(0, std::fmin(255, v)));
}

std::string makeJpeg()
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer and size 0, the library allocates the output and enlarges it as needed.
    // Both variables hold the final values only after jpeg_finish_compress, and the memory is then
    // the caller's to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kJpegWidth;
    info.image_height = kJpegHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are chosen from in_color_space, so that is set first. The quality comes
    // afterwards, because this call would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(kJpegWidth * 3);
    // jpeg_write_scanlines advances next_scanline, which both ends this loop and gives sample()
    // its y.
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < kJpegWidth; ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x * 3 + c)] = sample(x, int(info.next_scanline), c);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

// giflib's write callback: UserData is the string handed to EGifOpen, and returning the full
// length reports that everything was written.
int appendGifBytes(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(length));
    return length;
}

std::string makeGif()
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendGifBytes, &error);
    std::vector<GifColorType> colours(256);
    // The third component wraps at 256: entry 100 is (100, 155, 188), as 700 - 512 = 188.
    for (int i = 0; i < 256; ++i)
        colours[size_t(i)] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // The version goes out with the header that EGifPutScreenDesc writes, so it must be chosen
    // before that call.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kGifSide, kGifSide, 8, 0, map);
    std::vector<GifPixelType> line(kGifSide);
    for (int frame = 0; frame < kGifFrames; ++frame) {
        // With no colour map of its own, each frame uses the global one. The false means not
        // interlaced, so lines are stored from top to bottom, the order in which BM_gif_bare reads
        // them.
        EGifPutImageDesc(gif, 0, 0, kGifSide, kGifSide, false, nullptr);
        for (int y = 0; y < kGifSide; ++y) {
            // The low two bits of the sample are replaced by a repeating pattern of 0 to 3: a
            // sample of 130 becomes 128, and at x = 1, y = 2 the pattern adds 5 % 4 = 1, giving
            // 129. Adding the frame number to x moves the gradients one pixel a frame.
            for (int x = 0; x < kGifSide; ++x)
                line[size_t(x)] = GifPixelType((sample(x + frame, y, 0) / 4 * 4 + (x * 3 + y) % 4) & 0xff);
            EGifPutLine(gif, line.data(), kGifSide);
        }
    }
    // Closing writes the trailer through the callback, so the string is complete only after this.
    // giflib keeps its own copy of the map, which leaves this one to be freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

const std::string& jpegFile()
{
    // Encoded at the first call and kept for the process. The benchmarks call this before their
    // loops, so the encoding is not timed.
    static const std::string file = makeJpeg();
    return file;
}

const std::string& gifFile()
{
    static const std::string file = makeGif();
    return file;
}

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

void pixelRate(benchmark::State& state, int pixels)
{
    // kIsRate divides by the measured time, which is wall time for benchmarks registered with
    // UseRealTime and CPU time otherwise. `pixels` is the count for one iteration, for example
    // 786,432 for the JPEG.
    state.counters["MPx_per_s"] =
        benchmark::Counter(double(state.iterations()) * pixels * 1e-6, benchmark::Counter::kIsRate);
}

// The engine's reader, as Image::initWithImageData calls it.
void engineDecode(benchmark::State& state, const std::string& file, int pixels)
{
    cc::image_formats::Picture picture;
    std::string reason;
    // One untimed decode reports a file that the reader refuses, so the loop need not test the
    // result. The same picture object is passed to every decode.
    if (!cc::image_formats::decode(bytes(file), file.size(), picture, reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    for (auto _ : state) {
        cc::image_formats::decode(bytes(file), file.size(), picture, reason);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    pixelRate(state, pixels);
}

void stbDecode(benchmark::State& state, const std::string& file, int pixels, int channels)
{
    for (auto _ : state) {
        int width = 0, height = 0, found = 0;
        // `channels` forces the output layout whatever the file holds; `found` receives the file's
        // own count. Each result is a new allocation, so it is freed within the iteration and that
        // cost is part of the time.
        stbi_uc* decoded = stbi_load_from_memory(bytes(file), int(file.size()), &width, &height, &found, channels);
        if (!decoded) {
            state.SkipWithError(stbi_failure_reason());
            return;
        }
        benchmark::DoNotOptimize(decoded);
        stbi_image_free(decoded);
    }
    pixelRate(state, pixels);
}

// The library's own tool on the file in a temporary folder, output dropped.
void toolDecode(benchmark::State& state, const std::string& file, const char* name, const std::string& command, int pixels)
{
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char folder[] = "/tmp/images-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    const std::string line = command + " " + path + " >/dev/null 2>&1";
    // A trial run before the loop: a missing tool or a failing one gives a non-zero status, and
    // the benchmark is skipped instead of timing a shell error.
    if (std::system(line.c_str()) != 0) {
        state.SkipWithError(("the tool is not there: " + command).c_str());
    } else {
        for (auto _ : state)
            benchmark::DoNotOptimize(std::system(line.c_str()));
        pixelRate(state, pixels);
    }
    // rmdir removes only an empty folder, so the files go first; removing a file that does not
    // exist merely fails.
    std::remove(path.c_str());
    std::remove((std::string(folder) + "/out.rgb").c_str());
    rmdir(folder);
}

void BM_jpeg_engine(benchmark::State& state) { engineDecode(state, jpegFile(), kJpegWidth * kJpegHeight); }
void BM_jpeg_stb(benchmark::State& state) { stbDecode(state, jpegFile(), kJpegWidth * kJpegHeight, 3); }

// libjpeg-turbo's own memory source, RGB rows into one buffer.
void BM_jpeg_bare(benchmark::State& state)
{
    const std::string& file = jpegFile();
    std::vector<unsigned char> pixels(size_t(kJpegWidth) * kJpegHeight * 3);
    for (auto _ : state) {
        // The decompressor is created and destroyed in every iteration, so its set-up counts in
        // the time, while the pixel buffer is reused.
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes(file), file.size());
        jpeg_read_header(&info, TRUE);
        // Reading the header sets a default output colour space, so the choice is made after it,
        // and before jpeg_start_decompress puts it to use.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // output_scanline advances with each row read, so the target address moves too: row 2
            // starts at byte 2 * 1024 * 3 = 6144.
            JSAMPROW rows[1] = {&pixels[size_t(info.output_scanline) * kJpegWidth * 3]};
            jpeg_read_scanlines(&info, rows, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
    pixelRate(state, kJpegWidth * kJpegHeight);
}

void BM_jpeg_djpeg(benchmark::State& state)
{
    toolDecode(state, jpegFile(), "picture.jpg", "djpeg -outfile /dev/null", kJpegWidth * kJpegHeight);
}

void BM_gif_engine(benchmark::State& state) { engineDecode(state, gifFile(), kGifSide * kGifSide); }
void BM_gif_stb(benchmark::State& state) { stbDecode(state, gifFile(), kGifSide * kGifSide, 4); }

// Read position in a file held in memory; `at` never passes the file's size, which keeps the
// subtraction in readGif() from wrapping.
struct GifReader {
    const std::string* file;
    size_t at;
};

int readGif(GifFileType* gif, GifByteType* out, int length)
{
    auto* reader = static_cast<GifReader*>(gif->UserData);
    // Near the end fewer bytes than asked for are copied, and at the end none; the returned count
    // tells giflib so.
    const size_t count = std::min(size_t(length), reader->file->size() - reader->at);
    std::memcpy(out, reader->file->data() + reader->at, count);
    reader->at += count;
    return int(count);
}

// giflib's lines of the first frame, palette indices, no colours looked up.
void BM_gif_bare(benchmark::State& state)
{
    const std::string& file = gifFile();
    std::vector<GifPixelType> indices(size_t(kGifSide) * kGifSide);
    for (auto _ : state) {
        GifReader reader{&file, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, readGif, &error);
        GifRecordType record;
        // makeGif() writes no extension records, so the first record is already an image. Its
        // descriptor has to be read before its lines.
        do
            DGifGetRecordType(gif, &record);
        while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
        DGifGetImageDesc(gif);
        for (int y = 0; y < kGifSide; ++y)
            DGifGetLine(gif, &indices[size_t(y) * kGifSide], kGifSide);
        // Closed after one frame: the other seven are never decoded, and the next iteration opens
        // the file from its start again.
        DGifCloseFile(gif, &error);
        benchmark::DoNotOptimize(indices.data());
    }
    pixelRate(state, kGifSide * kGifSide);
}

// gif2rgb converts every frame: its figure is for the whole file.
void BM_gif_gif2rgb(benchmark::State& state)
{
    // The path passed in is absolute, so the change of folder does not affect it. The pixel count
    // is one frame's, 262,144, although each run converts all eight.
    toolDecode(state, gifFile(), "picture.gif", "cd /tmp && gif2rgb -1 -o /dev/null", kGifSide * kGifSide);
}

} // namespace

BENCHMARK(BM_jpeg_engine)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_jpeg_stb)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_jpeg_bare)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
// The tool's work happens in a child process, which this process's CPU time leaves out, so wall
// time is needed for both the figure and its rate.
BENCHMARK(BM_jpeg_djpeg)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2)->UseRealTime();
BENCHMARK(BM_gif_engine)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_gif_stb)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_gif_bare)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_gif_gif2rgb)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2)->UseRealTime();
