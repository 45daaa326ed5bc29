// Several instances used at once, one thread per instance, as a host may: the
// instances share nothing but the process-wide caches (the tag library's
// version, the stream-scheme rows with their modules, the internet library's
// load), which must be filled exactly once whichever thread comes first. The
// threads start each step together, so that every first use is contended. Run
// under the thread sanitizer (scripts/hardening.sh), a race fails the test.
#include <gtest/gtest.h>

#include <barrier>
#include <fstream>
#include <thread>

#include "lumpda.h"
#include "pda_host.h"
#include "module_references.h"
#include "round_trip.h"
#include "served_files.h"
#include "stream_backends.h"

namespace {

constexpr int kThreads = 8;
constexpr char kMemoryModuleFile[] = "libroradad.so";
constexpr char kInternetLibraryFile[] = "liblumnet.so";

// Runs the steps on kThreads threads: step s of every thread starts once all
// threads have finished step s - 1.
void RunTogether(const std::vector<std::function<void(size_t)>>& steps)
{
    std::barrier together(kThreads);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            for (const auto& step : steps) {
                together.arrive_and_wait();
                step(i);
            }
        });
    for (std::thread& thread : threads) thread.join();
}

// What one thread saw of the format, of its round trips and of its download.
struct ThreadView {
    int32_t formatStatus = 1;
    std::string formatName;
    HostView memWritten, memRead, fileWritten, fileRead;
    std::vector<char> downloaded;
    int32_t downloadStatus = 1;
};

void QueryFormat(ThreadView& view)
{
    char text[256] = {};
    int32_t out = 0;
    view.formatStatus = LumPdaGetFormatName(0, 0, 0, text, &out);
    view.formatName = text;
}

void RoundTrip(const IOFns& table, const std::string& name, const PageSpec& page, HostView& written, HostView& read)
{
    written = WritePage(table, name, page);
    read = ReadPage(table, name, page.readSize);
}

void Download(const IOFns& table, const std::string& url, ThreadView& view)
{
    StreamHandle stream = table.Open(url.c_str(), 0, 0, nullptr, IO_OPEN_READ);
    if (stream <= 0) {
        view.downloadStatus = stream;
        return;
    }
    char piece[4096];
    for (int32_t moved; (moved = table.Read(stream, piece, sizeof piece)) > 0;)
        view.downloaded.insert(view.downloaded.end(), piece, piece + moved);
    view.downloadStatus = table.Close(stream);
}

class Threads : public ServedFilesTest {};

TEST_F(Threads, FormatQueriesOnManyThreadsAgree)
{
    std::vector<ThreadView> views(kThreads);
    RunTogether({[&](size_t i) { QueryFormat(views[i]); }});
    for (size_t i = 1; i < kThreads; ++i) {
        EXPECT_EQ(views[i].formatStatus, views[0].formatStatus);
        EXPECT_EQ(views[i].formatName, views[0].formatName);
    }
}

TEST_F(Threads, InstancesOnManyThreadsFillEveryProcessCacheOnce)
{
    auto server = Serve("http");
    for (size_t i = 0; i < kThreads; ++i)
        std::ofstream(served_ + "/thread" + std::to_string(i) + ".pda", std::ios::binary)
            .write(document_.data(), static_cast<std::streamsize>(document_.size()));
    const IOFns table = PdaHost::DefaultTable();
    const PageSpec page = TypicalPage();
    const int internetReferences = ModuleReferences(kInternetLibraryFile);
    std::vector<ThreadView> views(kThreads);
    auto leaf = [](size_t i) { return "thread" + std::to_string(i) + ".pda"; };
    RunTogether({
        [&](size_t i) { QueryFormat(views[i]); },
        [&](size_t i) { RoundTrip(table, "mem://threads/" + leaf(i), page, views[i].memWritten, views[i].memRead); },
        [&](size_t i) { RoundTrip(table, temp_.File(leaf(i)), page, views[i].fileWritten, views[i].fileRead); },
        [&](size_t i) { Download(table, server->Url("http", leaf(i)), views[i]); },
    });

    for (size_t i = 0; i < kThreads; ++i) {
        SCOPED_TRACE("thread " + std::to_string(i));
        const ThreadView& v = views[i];
        EXPECT_EQ(v.formatStatus, views[0].formatStatus);
        EXPECT_EQ(v.formatName, views[0].formatName);
        for (const HostView* half : {&v.memWritten, &v.memRead, &v.fileWritten, &v.fileRead})
            EXPECT_TRUE(half->Succeeded()) << half->failedStep << ": " << half->firstFailure;
        for (const HostView* read : {&v.memRead, &v.fileRead}) {
            EXPECT_EQ(read->attributes, StoredForm(page.attributes));
            EXPECT_EQ(read->data, page.data);
        }
        EXPECT_EQ(v.downloadStatus, 0);
        EXPECT_EQ(v.downloaded, document_);
    }
    EXPECT_EQ(ModuleReferences(kMemoryModuleFile), 1) << "the memory stream module is held once for the process";
    EXPECT_EQ(ModuleReferences(kInternetLibraryFile), internetReferences) << "a closed stream kept the internet library";
}

} // namespace
