#include "pdf_writer.h"

#include <array>
#include <map>
#include <tuple>

#include <exception>

#include <fcntl.h>
#include <unistd.h>

// libqpdf keeps its old PointerHolder names unless told that this code uses std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include "lumpda_status.h"
#include "output_step.h"

namespace {

constexpr double kPointsPerInch = 72;
constexpr int kPointDecimals = 4; // 72 / (1200 / d) points is 0.06 d: exact in two decimals
const char* const kImageName = "/Im0";

// Hands what qpdf writes to the output in large writes (qpdf passes many
// small pieces); a failing write throws, which ends qpdf's write. The output
// is flushed to the disk before it takes its name: the system is asked to
// start writing each few megabytes back as they come, so that the disk works
// while the PDF is made and the final flush waits for the last few only.
class DescriptorPipeline : public Pipeline {
public:
    DescriptorPipeline(int fd, const std::string& name)
        : Pipeline("output", nullptr), fd_(fd), name_(name), writtenBack_(::lseek(fd, 0, SEEK_CUR)), end_(writtenBack_)
    {
        buffer_.reserve(kBufferSize);
    }
    void write(unsigned char const* data, size_t length) override
    {
        if (length >= kDirectWrite) { // a page's bytes go out as they are, without a copy, with what waits before them
            Written(buffer_.size() + length);
            WriteAll(fd_, buffer_, {data, length}, name_);
            return buffer_.clear();
        }
        if (buffer_.size() + length > kBufferSize) Flush();
        buffer_.insert(buffer_.end(), data, data + length);
    }
    // qpdf finishes its pipelines after each stream: the buffer stays until Flush.
    void finish() override {}
    void Flush()
    {
        Written(buffer_.size());
        WriteAll(fd_, buffer_, name_);
        buffer_.clear();
    }

private:
    static constexpr size_t kBufferSize = 1 << 20;
    static constexpr size_t kDirectWrite = 16 << 10;
    static constexpr off_t kWritebackStep = 8 << 20;

    // Starts the writing back of what came before these bytes, a step at a
    // time; only a hint, which an output that is no file (a pipe) does without.
    void Written(size_t count)
    {
        if (writtenBack_ < 0) return;
        if (end_ - writtenBack_ >= kWritebackStep) {
            ::sync_file_range(fd_, writtenBack_, end_ - writtenBack_, SYNC_FILE_RANGE_WRITE);
            writtenBack_ = end_;
        }
        end_ += static_cast<off_t>(count);
    }

    int fd_;
    const std::string& name_;
    std::vector<uint8_t> buffer_;
    off_t writtenBack_; // where the output began, or how far it is being written back; -1 where it cannot seek
    off_t end_;         // where the bytes written end
};

const std::array<uint8_t, 256>& BitReversal()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> reversed{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            unsigned r = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (byte & (1u << bit)) r |= 0x80u >> bit;
            reversed[byte] = static_cast<uint8_t>(r);
        }
        return reversed;
    }();
    return table;
}

// Fetches the pages' bytes as qpdf writes each image, so that a document
// of any number of pages holds one page's bytes at a time. qpdf reports a
// failing provider only as a warning, so the first failure is kept here and
// thrown once the write is over.
class PageData {
public:
    PageData(std::span<const lumpda::PageAttributes> pages, const PdfDataSource& source) : pages_(pages), source_(source) {}

    void Provide(size_t index, Pipeline* pipeline)
    {
        try {
            const std::span<uint8_t> bytes = source_(index);
            if (pages_[index].fillOrder == 2)
                for (uint8_t& byte : bytes) byte = BitReversal()[byte];
            pipeline->write(bytes.data(), bytes.size());
        } catch (...) {
            if (!failure_) failure_ = std::current_exception();
        }
        pipeline->finish();
    }

    void ThrowAnyFailure() const
    {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::span<const lumpda::PageAttributes> pages_;
    const PdfDataSource& source_;
    std::exception_ptr failure_;
};

QPDFObjectHandle Integer(long long value) { return QPDFObjectHandle::newInteger(value); }
QPDFObjectHandle Name(const std::string& name) { return QPDFObjectHandle::newName(name); }
QPDFObjectHandle Points(double value) { return QPDFObjectHandle::newReal(value, kPointDecimals); }

std::string PageLabel(size_t index) { return "page " + std::to_string(index + 1); }

void CheckPage(const lumpda::PageAttributes& a, size_t index, const std::string& outputName)
{
    if (a.width <= 0 || a.length <= 0)
        throw lumpda::Error(ERR_INVALID_PARAMETER, outputName, "cannot make " + PageLabel(index), "the page is empty");
    if (a.compression != lumpda::Compression::None && a.compression != lumpda::Compression::Group3 &&
        a.compression != lumpda::Compression::Group4)
        throw lumpda::Error(ERR_INVALID_PARAMETER, outputName, "cannot make " + PageLabel(index),
                            "compression " + std::to_string(static_cast<int>(a.compression)) +
                                " has no PDF image here");
}

// The image XObject of a page, its bytes as they are: a stencil mask that paints
// the black pixels on the white page. Renderers draw a mask pixel for pixel at
// its own resolution, where they smooth a 1-bit grey image as they scale it.
QPDFObjectHandle ImageOf(QPDF& pdf, const lumpda::PageAttributes& a, size_t index, PageData& data)
{
    auto provide = [&data, index](Pipeline* pipeline) { data.Provide(index, pipeline); };
    QPDFObjectHandle image = pdf.newStream();
    QPDFObjectHandle dictionary = image.getDict();
    dictionary.replaceKey("/Type", Name("/XObject"));
    dictionary.replaceKey("/Subtype", Name("/Image"));
    dictionary.replaceKey("/Width", Integer(a.width));
    dictionary.replaceKey("/Height", Integer(a.length));
    dictionary.replaceKey("/ImageMask", QPDFObjectHandle::newBool(true));
    if (a.compression == lumpda::Compression::None) {
        // A mask paints where a sample is 0; on a PDA page a set bit is black: the Decode array turns it round.
        dictionary.replaceKey("/Decode", QPDFObjectHandle::newArray({Integer(1), Integer(0)}));
        image.replaceStreamData(provide, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        return image;
    }
    // CCITT codes runs of white and black; with BlackIs1 false (the default) black decodes to 0, which the mask paints.
    QPDFObjectHandle parameters = QPDFObjectHandle::newDictionary();
    parameters.replaceKey("/K", Integer(a.compression == lumpda::Compression::Group4 ? -1 : 0));
    parameters.replaceKey("/Columns", Integer(a.width));
    parameters.replaceKey("/Rows", Integer(a.length));
    image.replaceStreamData(provide, Name("/CCITTFaxDecode"), parameters);
    return image;
}

// What pages of one size share: the media box, of which each page takes a
// copy, and the drawing of the page's image over the whole page, one stream
// for them all (an archive's pages mostly share their size). Each size's
// figures are worked out once.
class PageSizes {
public:
    struct Size {
        QPDFObjectHandle mediaBox; // direct: each page takes a shallow copy
        QPDFObjectHandle drawing;
    };

    Size& Of(QPDF& pdf, const lumpda::PageAttributes& a)
    {
        auto [entry, added] = sizes_.try_emplace({a.width, a.length, a.resolution.divisor()});
        if (!added) return entry->second;
        const double width = a.width * kPointsPerInch / a.resolution.dpi();
        const double height = a.length * kPointsPerInch / a.resolution.dpi();
        entry->second.mediaBox = QPDFObjectHandle::newArray({Integer(0), Integer(0), Points(width), Points(height)});
        entry->second.drawing = pdf.newStream("q 0 g " + QUtil::double_to_string(width, kPointDecimals) + " 0 0 " +
                                              QUtil::double_to_string(height, kPointDecimals) + " 0 0 cm " +
                                              kImageName + " Do Q\n");
        return entry->second;
    }

private:
    std::map<std::tuple<int32_t, int32_t, int32_t>, Size> sizes_; // by width, length and divisor
};

void AddPage(QPDF& pdf, QPDFPageDocumentHelper& pages, const lumpda::PageAttributes& a, QPDFObjectHandle image,
             PageSizes& sizes)
{
    PageSizes::Size& size = sizes.Of(pdf, a);
    QPDFObjectHandle images = QPDFObjectHandle::newDictionary();
    images.replaceKey(kImageName, image);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", images);
    QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
    dictionary.replaceKey("/Type", Name("/Page"));
    dictionary.replaceKey("/MediaBox", size.mediaBox.shallowCopy());
    dictionary.replaceKey("/Resources", resources);
    dictionary.replaceKey("/Contents", size.drawing);
    pages.addPage(pdf.makeIndirectObject(dictionary), false);
}

void SetDocumentInformation(QPDF& pdf, const PdfDocumentInfo& info)
{
    QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
    dictionary.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(info.title));
    dictionary.replaceKey("/CreationDate", QPDFObjectHandle::newString(
                                               QUtil::qpdf_time_to_pdf_time(QUtil::get_current_qpdf_time())));
    dictionary.replaceKey("/Producer", QPDFObjectHandle::newString("lumpda"));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(dictionary));
}

} // namespace

void WritePdf(std::span<const lumpda::PageAttributes> pages, const PdfDataSource& source, const PdfDocumentInfo& info,
              int fd, const std::string& outputName)
{
    for (size_t i = 0; i < pages.size(); ++i) CheckPage(pages[i], i, outputName);
    DescriptorPipeline output(fd, outputName);
    PageData data(pages, source);
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper pageTree(pdf);
        PageSizes sizes;
        for (size_t i = 0; i < pages.size(); ++i) AddPage(pdf, pageTree, pages[i], ImageOf(pdf, pages[i], i, data), sizes);
        SetDocumentInformation(pdf, info);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&output);
        // Every image goes in as it is: qpdf neither decodes nor compresses, and so asks for each page's bytes once.
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
        data.ThrowAnyFailure();
        output.Flush();
    } catch (const lumpda::Error&) {
        throw;
    } catch (const std::exception& failure) {
        data.ThrowAnyFailure(); // the cause of qpdf's own failure, where a page's bytes were missing
        throw lumpda::Error(ERR_WRITE_FAILED, outputName, "cannot make the PDF", failure.what());
    }
}
