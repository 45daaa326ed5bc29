#include "pdf_writer.h"

#include <array>

// libqpdf keeps its old PointerHolder names unless told that this code uses std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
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

// Hands what qpdf writes to the output; a failing write throws, which ends qpdf's write.
class DescriptorPipeline : public Pipeline {
public:
    DescriptorPipeline(int fd, const std::string& name) : Pipeline("output", nullptr), fd_(fd), name_(name) {}
    void write(unsigned char const* data, size_t length) override { WriteAll(fd_, {data, length}, name_); }
    void finish() override {}

private:
    int fd_;
    const std::string& name_;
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

// The image's bytes, most significant bit first. Data of fill order 1 is used
// where it lies (qpdf's buffer does not own it); reversed bytes are kept here.
class ImageBytes {
public:
    std::shared_ptr<Buffer> For(const lumpda::Page& page)
    {
        auto* bytes = const_cast<uint8_t*>(page.data.data()); // qpdf only reads a buffer it does not own
        if (page.attributes.fillOrder == 2) {
            std::vector<uint8_t>& copy = reversed_.emplace_back(page.data);
            for (uint8_t& byte : copy) byte = BitReversal()[byte];
            bytes = copy.data();
        }
        return std::make_shared<Buffer>(bytes, page.data.size());
    }

private:
    std::vector<std::vector<uint8_t>> reversed_;
};

QPDFObjectHandle Integer(long long value) { return QPDFObjectHandle::newInteger(value); }
QPDFObjectHandle Name(const std::string& name) { return QPDFObjectHandle::newName(name); }
QPDFObjectHandle Points(double value) { return QPDFObjectHandle::newReal(value, kPointDecimals); }

std::string PageLabel(size_t index) { return "page " + std::to_string(index + 1); }

void CheckPage(const lumpda::Page& page, size_t index, const std::string& outputName)
{
    const lumpda::PageAttributes& a = page.attributes;
    if (a.width <= 0 || a.length <= 0 || a.divisor < 1 || a.divisor > lumpda::kMaxDivisor)
        throw lumpda::Error(ERR_INVALID_PARAMETER, outputName, "cannot make " + PageLabel(index),
                            "the page is empty or has no resolution");
    if (a.compression != lumpda::Compression::None && a.compression != lumpda::Compression::Group3 &&
        a.compression != lumpda::Compression::Group4)
        throw lumpda::Error(ERR_INVALID_PARAMETER, outputName, "cannot make " + PageLabel(index),
                            "compression " + std::to_string(static_cast<int>(a.compression)) +
                                " has no PDF image here");
}

// The image XObject of a page, its bytes as they are: a stencil mask that paints
// the black pixels on the white page. Renderers draw a mask pixel for pixel at
// its own resolution, where they smooth a 1-bit grey image as they scale it.
QPDFObjectHandle ImageOf(QPDF& pdf, const lumpda::Page& page, ImageBytes& bytes)
{
    const lumpda::PageAttributes& a = page.attributes;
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
        image.replaceStreamData(bytes.For(page), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        return image;
    }
    // CCITT codes runs of white and black; with BlackIs1 false (the default) black decodes to 0, which the mask paints.
    QPDFObjectHandle parameters = QPDFObjectHandle::newDictionary();
    parameters.replaceKey("/K", Integer(a.compression == lumpda::Compression::Group4 ? -1 : 0));
    parameters.replaceKey("/Columns", Integer(a.width));
    parameters.replaceKey("/Rows", Integer(a.length));
    image.replaceStreamData(bytes.For(page), Name("/CCITTFaxDecode"), parameters);
    return image;
}

void AddPage(QPDF& pdf, QPDFPageDocumentHelper& pages, const lumpda::Page& page, ImageBytes& bytes)
{
    const lumpda::PageAttributes& a = page.attributes;
    const double width = a.width * kPointsPerInch / a.dpi();
    const double height = a.length * kPointsPerInch / a.dpi();
    std::string drawing = "q 0 g " + QUtil::double_to_string(width, kPointDecimals) + " 0 0 " +
                          QUtil::double_to_string(height, kPointDecimals) + " 0 0 cm " + kImageName + " Do Q\n";
    QPDFObjectHandle images = QPDFObjectHandle::newDictionary();
    images.replaceKey(kImageName, ImageOf(pdf, page, bytes));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", images);
    QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
    dictionary.replaceKey("/Type", Name("/Page"));
    dictionary.replaceKey("/MediaBox",
                          QPDFObjectHandle::newArray({Integer(0), Integer(0), Points(width), Points(height)}));
    dictionary.replaceKey("/Resources", resources);
    dictionary.replaceKey("/Contents", pdf.newStream(drawing));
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

void WritePdf(std::span<const lumpda::Page> pages, const PdfDocumentInfo& info, int fd, const std::string& outputName)
{
    for (size_t i = 0; i < pages.size(); ++i) CheckPage(pages[i], i, outputName);
    DescriptorPipeline output(fd, outputName);
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper pageTree(pdf);
        ImageBytes bytes;
        for (const lumpda::Page& page : pages) AddPage(pdf, pageTree, page, bytes);
        SetDocumentInformation(pdf, info);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&output);
        writer.write();
    } catch (const lumpda::Error&) {
        throw;
    } catch (const std::exception& failure) {
        throw lumpda::Error(ERR_WRITE_FAILED, outputName, "cannot make the PDF", failure.what());
    }
}
