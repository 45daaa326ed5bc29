/*
 * Plays the host for one half of a round trip: make an instance, open the document and page,
 * transfer tags and data, then close and free everything. Statuses pass through a Recorder, which
 * keeps the first failure and its step in the HostView that is returned. A failed step skips the
 * work that depends on it, but Finish still runs once an instance exists, so that failures do not
 * leak it.
 */
#include "round_trip.h"

#include <algorithm>

namespace {

// Notes the first failure the host is told about; later ones are consequences.
class Recorder {
public:
    explicit Recorder(HostView& view) : view_(view) {}
    // True when the status is a success.
    bool Step(const char* step, int32_t status)
    {
        if (status < 0 && view_.firstFailure == 0) {
            view_.firstFailure = status;
            view_.failedStep = step;
        }
        return status >= 0;
    }
    bool Failed() const { return view_.firstFailure != 0; }

private:
    HostView& view_;
};

// The status a transfer that returned -1 recorded; one that recorded none is
// itself a fault, reported as kNoStatusRecorded.
int32_t StatusOfFailure(PdaInstance instance)
{
    int32_t status = LumPdaError(instance);
    return status < 0 ? status : kNoStatusRecorded;
}

// Returns null only when no instance was made. A refused stream table is just recorded, and the
// instance still comes back so that the caller can free it. The name's length includes its
// terminating null.
PdaInstance NewInstance(const IOFns& table, const std::string& name, Recorder& recorder)
{
    PdaInstance instance = nullptr;
    if (!recorder.Step("instance", LumPdaNew(&instance))) return nullptr;
    TagSetData(TagListFind(LumPdaDocTags(instance), TAG_DOC_NAME), 0, FIELD_ASCII,
               static_cast<int32_t>(name.size() + 1), name.c_str());
    recorder.Step("stream table", LumPdaSetIOFns(instance, &table));
    return instance;
}

// Sends the data in pieces of at most `writeSize`, which must be positive or the loop would not
// advance: 5000 bytes at 3000 go as 3000 and 2000. A short write counts as a failure, and any
// recorded failure ends the loop.
void WriteData(PdaInstance instance, PdaPage page, const PageSpec& spec, Recorder& recorder)
{
    for (size_t done = 0; done < spec.data.size() && !recorder.Failed();) {
        auto piece = static_cast<int32_t>(std::min(spec.data.size() - done, static_cast<size_t>(spec.writeSize)));
        int32_t moved = LumPdaPageWrite(page, spec.data.data() + done, piece);
        if (moved < 0) recorder.Step("page write", StatusOfFailure(instance));
        else if (moved != piece) recorder.Step("page write moved fewer bytes", ERR_WRITE_FAILED);
        done += static_cast<size_t>(piece);
    }
}

// Only a negative result ends the loop. ERR_END_OF_DATA is the normal end and is not recorded;
// with any other status, the bytes delivered before it stay in the view.
void ReadData(PdaInstance instance, PdaPage page, int32_t readSize, HostView& view, Recorder& recorder)
{
    Bytes buffer(static_cast<size_t>(readSize));
    for (;;) {
        int32_t moved = LumPdaPageRead(page, buffer.data(), readSize);
        if (moved < 0) {
            int32_t status = StatusOfFailure(instance);
            if (status != ERR_END_OF_DATA) recorder.Step("page read", status);
            return;
        }
        view.data.insert(view.data.end(), buffer.begin(), buffer.begin() + moved);
    }
}

// Closes what is open in the order a host does; every status counts.
void Finish(PdaInstance instance, PdaPage page, Recorder& recorder)
{
    // The page is null when opening it failed or was never tried. The page goes before its
    // document and the document before the instance.
    if (page) recorder.Step("page close", LumPdaPageClose(page));
    recorder.Step("document close", LumPdaDocClose(instance));
    recorder.Step("instance free", LumPdaFree(instance));
}

} // namespace

PageSpec TypicalPage()
{
    PageSpec spec;
    spec.attributes.compression = 4;
    spec.attributes.width = 1728;
    spec.attributes.length = 2200;
    spec.attributes.xPosition = 12;
    spec.attributes.yPosition = 34;
    // 1200 / 200 is exactly 6, so this resolution reads back unchanged.
    spec.attributes.xResolution = spec.attributes.yResolution = Rational{200, 1};
    spec.data.resize(5000);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256
    // is 1, so misplaced blocks show up in a comparison.
    for (size_t i = 0; i < spec.data.size(); ++i) spec.data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return spec;
}

HostView WritePage(const IOFns& table, const std::string& name, const PageSpec& spec)
{
    HostView view;
    Recorder recorder(view);
    PdaInstance instance = NewInstance(table, name, recorder);
    if (!instance) return view;
    PdaPage page = nullptr;
    // The && keeps the page from being opened in a document that failed to open.
    if (recorder.Step("document open", LumPdaDocOpen(instance)) &&
        recorder.Step("page open", LumPdaPageOpen(instance, &page, 1, PDA_PAGE_WRITE))) {
        SetPageAttributes(LumPdaPageTags(page), spec.attributes, spec.which);
        WriteData(instance, page, spec, recorder);
    }
    Finish(instance, page, recorder);
    return view;
}

HostView ReadPage(const IOFns& table, const std::string& name, int32_t readSize)
{
    HostView view;
    Recorder recorder(view);
    PdaInstance instance = NewInstance(table, name, recorder);
    if (!instance) return view;
    PdaPage page = nullptr;
    if (recorder.Step("document open", LumPdaDocOpen(instance)) &&
        recorder.Step("page open", LumPdaPageOpen(instance, &page, 1, PDA_PAGE_READ))) {
        if (!ReadPageAttributes(LumPdaPageTags(page), &view.attributes))
            recorder.Step("page tags", ERR_BAD_FORMAT);
        // Runs even when the tags could not be read; that earlier failure remains the one
        // reported.
        ReadData(instance, page, readSize, view, recorder);
    }
    Finish(instance, page, recorder);
    return view;
}
