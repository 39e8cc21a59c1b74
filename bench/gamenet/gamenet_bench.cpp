// Throughput of the game protocol codec. Each codec benchmark also reports
// "vs_bare": its time per frame over the time of the bare library calls doing
// the same work: the protobuf serialise (requests), or the protobuf parse
// followed, for a compressed payload, by a zlib inflate (responses).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <string>

#include "data.pb.h"
#include "gamenet/QelNetData.h"
#include "support/ShortRun.h"

namespace {

// gunzip() also takes this as the size of its output buffer, so a payload longer than this would
// not inflate whole there.
constexpr size_t kPayloadSize = 1024;
// Rounds behind each side of "vs_bare"; both sides run the same number, so it cancels out of the
// ratio.
const int kRatioRounds = bench::sized(20000, 200);

std::string payload()
{
    std::string text;
    // The numbers run 0, 919, 838 and so on (2 * 7919 = 15838, remainder 838). As 7919 shares no
    // factor with 1000, none repeats within the payload, which keeps the text from compressing to
    // almost nothing.
    for (size_t i = 0; text.size() < kPayloadSize; ++i)
        text += "item " + std::to_string(i * 7919 % 1000) + ";";
    // The last item usually overshoots, so the text is cut to the exact size, even in the middle
    // of an item.
    text.resize(kPayloadSize);
    return text;
}

std::string gzip(const std::string& plain)
{
    z_stream stream{};
    // 15 is the largest window (32 KB); adding 16 makes zlib write a gzip header and trailer in
    // place of its own.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after the initialisation.
    // With that much room a single deflate call with Z_FINISH can write the whole stream.
    std::string out(deflateBound(&stream, uLong(plain.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    // deflateEnd frees the internal state but leaves total_out in the caller's struct, so the
    // length is still readable here.
    out.resize(stream.total_out);
    return out;
}

template <class F>
double secondsFor(F&& operation)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRatioRounds; ++i)
        operation();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void bareSerialise(const std::string& data)
{
    KeshRequest request;
    request.set_msgid(1001);
    request.set_data(data);
    std::string bytes = request.SerializeAsString();
    benchmark::DoNotOptimize(bytes);
}

void encodeFrame(const std::string& data)
{
    QelNetDataSend send(1001, data);
    std::string frame = send.convert2chars();
    benchmark::DoNotOptimize(frame);
}

// The whole gzip stream inflated into a buffer of the plain payload's size.
std::string gunzip(const std::string& packed)
{
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    std::string out(kPayloadSize, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = uInt(out.size());
    inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

void bareParse(const std::string& message)
{
    KeshResponse response;
    benchmark::DoNotOptimize(response.ParseFromArray(message.data(), int(message.size())));
    // The message's own flag decides on the inflate, so responseMessage() has to set it in step
    // with the data it stores.
    if (response.iscompress()) {
        std::string plain = gunzip(response.data());
        benchmark::DoNotOptimize(plain);
    }
}

void decodeFrame(const std::string& message)
{
    QelNetDataReceive receive(message.data(), message.size(), int(message.size()));
    benchmark::DoNotOptimize(receive.getData().size());
}

std::string responseMessage(bool compressed)
{
    KeshResponse response;
    response.set_msgid(1001);
    response.set_code(0);
    response.set_data(compressed ? gzip(payload()) : payload());
    response.set_iscompress(compressed);
    return response.SerializeAsString();
}

void BM_RequestFrameEncode(benchmark::State& state)
{
    // The payload is built and compressed before the loop, so neither side's time includes gzip.
    const std::string data = state.range(0) ? gzip(payload()) : payload();
    for (auto _ : state)
        encodeFrame(data);
    state.SetItemsProcessed(state.iterations());
    // Timed apart from the loop above, on the same data for both sides: 2.0 means that a frame
    // takes twice as long as the bare serialise.
    state.counters["vs_bare"] = secondsFor([&] { encodeFrame(data); }) / secondsFor([&] { bareSerialise(data); });
}

void BM_ResponseFrameDecode(benchmark::State& state)
{
    const std::string message = responseMessage(state.range(0) != 0);
    for (auto _ : state)
        decodeFrame(message);
    state.SetItemsProcessed(state.iterations());
    state.counters["vs_bare"] = secondsFor([&] { decodeFrame(message); }) / secondsFor([&] { bareParse(message); });
}

void BM_BareRequestSerialise(benchmark::State& state)
{
    const std::string data = payload();
    for (auto _ : state)
        bareSerialise(data);
    state.SetItemsProcessed(state.iterations());
}

void BM_BareResponseParse(benchmark::State& state)
{
    const std::string message = responseMessage(state.range(0) != 0);
    for (auto _ : state)
        bareParse(message);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Argument: 1 for a gzip-compressed payload.
BENCHMARK(BM_RequestFrameEncode)->ArgName("compressed")->Arg(0)->Arg(1);
BENCHMARK(BM_ResponseFrameDecode)->ArgName("compressed")->Arg(0)->Arg(1);
BENCHMARK(BM_BareRequestSerialise);
BENCHMARK(BM_BareResponseParse)->ArgName("compressed")->Arg(0)->Arg(1);
