// TiffWriter and the whole-file exports built on it: the TIFF written into
// an OutputFile (under a name, or for a caller's descriptor), which takes its
// place only once the TIFF is whole.
#include <cerrno>
#include <optional>

#include "display_name.h"
#include "document_failures.h"
#include "document_names.h"
#include "output_file.h"
#include "tiff_conversion.h"

namespace lumpda {

struct TiffWriter::State {
    std::string shown;
    OutputFile output;
    std::optional<TiffPages> pages;
    bool closed = false;

    // Starts the TIFF in the output that `problem` says was made ("" when it was).
    void Start(const std::string& problem)
    {
        if (output.errorNumber() == EEXIST) throw OutputExists(shown);
        if (!problem.empty()) throw Error(ERR_CREATE_FAILED, shown, problem, output.systemReason(), output.errorNumber());
        pages.emplace(OpenTiffOnDescriptor(output.descriptor(), false, shown, "w"), shown);
    }

    void StillOpen() const
    {
        if (closed) throw Error(ERR_INVALID_PARAMETER, shown, "cannot write the TIFF", "it is closed");
    }
};

TiffWriter::TiffWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

TiffWriter::TiffWriter(const std::string& name, bool replace) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.shown = DisplayName(name);
    if (!NamesLocalFile(name))
        throw Error(ERR_NOT_SUPPORTED, s.shown, "cannot write the TIFF", "TIFF files are written to local files");
    s.Start(s.output.Create(name, replace));
}

TiffWriter TiffWriter::ToDescriptor(int fd, const std::string& displayName)
{
    auto state = std::make_unique<State>();
    state->shown = displayName;
    state->Start(state->output.CreateForDescriptor(fd));
    return TiffWriter(std::move(state));
}

TiffWriter::~TiffWriter() = default; // an OutputFile that goes without Commit leaves nothing
TiffWriter::TiffWriter(TiffWriter&&) noexcept = default;
TiffWriter& TiffWriter::operator=(TiffWriter&&) noexcept = default;

const std::string& TiffWriter::name() const { return state_->shown; }

int TiffWriter::pageCount() const { return state_->pages->count(); }

void TiffWriter::Append(const Page& page)
{
    state_->StillOpen();
    state_->pages->Append(page);
}

void TiffWriter::Close()
{
    State& s = *state_;
    s.StillOpen();
    s.closed = true;
    s.pages->Finish();
    s.pages.reset();
    if (std::string problem = s.output.Commit(); !problem.empty())
        throw Error(ERR_WRITE_FAILED, s.shown, problem, s.output.systemReason(), s.output.errorNumber());
}

namespace {

void AppendAll(TiffWriter writer, std::span<const Page> pages)
{
    for (const Page& page : pages) writer.Append(page);
    writer.Close();
}

} // namespace

void ExportTiff(const std::string& name, std::span<const Page> pages, bool replace)
{
    AppendAll(TiffWriter(name, replace), pages);
}

void ExportTiffToDescriptor(int fd, std::span<const Page> pages, const std::string& displayName)
{
    AppendAll(TiffWriter::ToDescriptor(fd, displayName), pages);
}

std::vector<uint8_t> ExportTiffToMemory(std::span<const Page> pages)
{
    std::vector<uint8_t> file;
    {
        TiffPages tiff(OpenTiffInMemory(file, "w"), "memory");
        for (const Page& page : pages) tiff.Append(page);
        tiff.Finish();
    }
    return file;
}

} // namespace lumpda
