// TiffWriter and the whole-file exports built on it: the TIFF written into
// an OutputFile (under a name, or gathered for a descriptor that cannot take
// it in place), which takes its place only once the TIFF is whole, or in
// place through a duplicate of a caller's descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "descriptor_streams.h"
#include "display_name.h"
#include "document_failures.h"
#include "document_names.h"
#include "output_file.h"
#include "tiff_conversion.h"

namespace lumpda {

struct TiffWriter::State {
    std::string shown;
    OutputFile output;     // the TIFF's file, unless it is written in place
    int inPlace = -1;      // the duplicate of a caller's descriptor it is written through in place
    std::optional<TiffPages> pages;
    bool closed = false;

    ~State()
    {
        pages.reset(); // libtiff is done with the descriptor before it closes
        if (inPlace >= 0) close(inPlace);
    }

    // Starts the TIFF in the output that `problem` says was made ("" when it was).
    void StartInOutput(const std::string& problem)
    {
        if (output.errorNumber() == EEXIST) throw OutputExists(shown);
        if (!problem.empty()) throw Error(ERR_CREATE_FAILED, shown, problem, output.systemReason(), output.errorNumber());
        WriteThrough(output.descriptor());
    }

    void WriteThrough(int fd)
    {
        pages.emplace([fd, name = shown] { return OpenTiffOnDescriptor(fd, false, name, "w"); }, shown);
    }

    void StillOpen() const
    {
        if (closed) throw Error(ERR_INVALID_PARAMETER, shown, "cannot write the TIFF", "it is closed");
    }
};

TiffWriter::TiffWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

TiffWriter::TiffWriter(const std::string& name, const TiffExportOptions& options) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.shown = DisplayName(name);
    if (!NamesLocalFile(name))
        throw Error(ERR_NOT_SUPPORTED, s.shown, "cannot write the TIFF", "TIFF files are written to local files");
    s.StartInOutput(s.output.Create(name, options.replace));
}

TiffWriter TiffWriter::ToDescriptor(int fd, const std::string& displayName)
{
    auto state = std::make_unique<State>();
    State& s = *state;
    s.shown = displayName;
    if (!DescriptorStreams::WritableInPlace(fd)) {
        s.StartInOutput(s.output.CreateForDescriptor(fd));
        return TiffWriter(std::move(state));
    }
    s.inPlace = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (s.inPlace < 0)
        throw Error(ERR_CREATE_FAILED, displayName, "cannot write to descriptor " + std::to_string(fd),
                    std::strerror(errno), errno);
    s.WriteThrough(s.inPlace);
    return TiffWriter(std::move(state));
}

TiffWriter::~TiffWriter() = default; // an OutputFile that goes without Commit leaves nothing
TiffWriter::TiffWriter(TiffWriter&&) noexcept = default;
TiffWriter& TiffWriter::operator=(TiffWriter&&) noexcept = default;

const std::string& TiffWriter::name() const
{
    static const std::string none;
    return state_ ? state_->shown : none;
}

int TiffWriter::pageCount() const { return state_ && state_->pages ? state_->pages->count() : 0; }

void TiffWriter::Append(const Page& page)
{
    if (!state_) throw Error(ERR_INVALID_PARAMETER, "", "cannot write to a TIFF writer that was moved away");
    state_->StillOpen();
    state_->pages->Append(page);
}

void TiffWriter::Close()
{
    if (!state_) throw Error(ERR_INVALID_PARAMETER, "", "cannot close a TIFF writer that was moved away");
    State& s = *state_;
    s.StillOpen();
    s.closed = true;
    const int64_t end = s.pages->Finish();
    s.pages.reset();
    if (s.inPlace >= 0) return DescriptorStreams::MoveTo(s.inPlace, end); // past the TIFF, as a write would leave it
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

void ExportTiff(const std::string& name, std::span<const Page> pages, const TiffExportOptions& options)
{
    AppendAll(TiffWriter(name, options), pages);
}

void ExportTiffTo(int fd, std::span<const Page> pages, const std::string& displayName)
{
    AppendAll(TiffWriter::ToDescriptor(fd, displayName), pages);
}

std::vector<uint8_t> ExportTiffToMemory(std::span<const Page> pages)
{
    std::vector<uint8_t> file;
    TiffPages tiff([&file] { return OpenTiffInMemory(file, "w"); }, "memory");
    for (const Page& page : pages) tiff.Append(page);
    tiff.Finish();
    return file;
}

} // namespace lumpda
