// The recognition alone, the baseline of the whole-page benchmark
// (ocr_bench.py) for the time that pdatool spends outside it:
//   bench_recognize_pages LANGS PAGE.pda...
// Every page is decoded and the thread's engine loaded before the clock runs.
// Prints one JSON object: the seconds of wall clock and of this thread's CPU
// spent recognising the pages one after another, and the words found; and
// the CPU seconds of the two parts before it, decoding the pages and
// loading the engine.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <vector>

#include "lumpda_recognition.hpp"

namespace {

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct DecodedPage {
    lumpda::Bitmap bitmap;
    lumpda::Resolution resolution;
};

std::vector<DecodedPage> DecodePages(int count, char** names)
{
    std::vector<DecodedPage> pages;
    for (int n = 0; n < count; ++n) {
        lumpda::Document document(names[n]);
        pages.push_back({document.Decode(), document.attributes().resolution});
    }
    return pages;
}

int RecognizePages(const lumpda::RecognitionOptions& options, const std::vector<DecodedPage>& pages,
                   double decodeSeconds)
{
    // A small page of paper: the engine loads without reading anything.
    const double loadStart = ThreadCpuSeconds();
    lumpda::Recognize(lumpda::Bitmap(16, 16), lumpda::Dpi(300), options);
    const double loadSeconds = ThreadCpuSeconds() - loadStart;
    size_t words = 0;
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (const DecodedPage& page : pages)
        words += lumpda::Recognize(page.bitmap, page.resolution, options).Words().size();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    std::printf("{\"pages\": %zu, \"words\": %zu, \"wall_seconds\": %.6f, \"cpu_seconds\": %.6f, "
                "\"decode_cpu_seconds\": %.6f, \"load_cpu_seconds\": %.6f}\n",
                pages.size(), words, wall.count(), ThreadCpuSeconds() - cpuStart, decodeSeconds, loadSeconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LANGS PAGE.pda...\n", argv[0]);
        return 2;
    }
    try {
        lumpda::RecognitionOptions options;
        options.languages = argv[1];
        const double decodeStart = ThreadCpuSeconds();
        const std::vector<DecodedPage> pages = DecodePages(argc - 2, argv + 2);
        return RecognizePages(options, pages, ThreadCpuSeconds() - decodeStart);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
}
