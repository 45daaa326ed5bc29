#include "pdf_writer.h"

#include <array>
#include <map>
#include <tuple>

#include "lumpda_status.h"
#include "pdf_flate.h"
#include "pdf_layer_fonts.h"
#include "pdf_object_writer.h"
#include "pdf_text.h"
#include "pdf_text_layer.h"

namespace {

constexpr double kPointsPerInch = 72;
const char* const kImageName = "/Im0";
// Kids of the page tree on one line.
constexpr size_t kKidsPerLine = 10;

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

// 72 / (1200 / d) points a pixel is 0.06 d: exact in four decimals.
std::string Points(double value) { return PdfNumber(value, 4); }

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

// The image XObject's dictionary for a page, its bytes as they are: a
// stencil mask that paints the black pixels on the white page. Renderers
// draw a mask pixel for pixel at its own resolution, where they smooth a
// 1-bit grey image as they scale it.
std::string ImageDictionary(const lumpda::PageAttributes& a)
{
    const std::string width = std::to_string(a.width);
    const std::string height = std::to_string(a.length);
    std::string text = "<< /Type /XObject /Subtype /Image /Width " + width + " /Height " + height +
                       " /ImageMask true /BitsPerComponent 1 ";
    // A mask paints where a sample is 0; on a PDA page a set bit is black: the Decode array turns it round.
    if (a.compression == lumpda::Compression::None) return text + "/Decode [1 0] >>";
    // CCITT codes runs of white and black; with BlackIs1 false (the default) black decodes to 0, which the mask paints.
    const char* k = a.compression == lumpda::Compression::Group4 ? "-1" : "0";
    return text + "/Filter /CCITTFaxDecode /DecodeParms << /K " + k + " /Columns " + width + " /Rows " + height +
           " >> >>";
}

// What pages of one size share: the media box and the drawing of the page's
// image over the whole page, one content stream for them all (an archive's
// pages mostly share their size), written where the first such page comes.
class PageSizes {
public:
    struct Size {
        std::string mediaBox;
        uint32_t drawing = 0; // the content stream's object
    };

    const Size& Of(PdfObjectWriter& objects, const lumpda::PageAttributes& a)
    {
        auto [entry, added] = sizes_.try_emplace({a.width, a.length, a.resolution.divisor()});
        if (!added) return entry->second;
        const std::string width = Points(a.width * kPointsPerInch / a.resolution.dpi());
        const std::string height = Points(a.length * kPointsPerInch / a.resolution.dpi());
        entry->second.mediaBox = "[0 0 " + width + " " + height + "]";
        entry->second.drawing = objects.Reserve();
        const std::string drawing = "q 0 g " + width + " 0 0 " + height + " 0 0 cm " + kImageName + " Do Q\n";
        objects.Object(entry->second.drawing, "<< >>",
                       {reinterpret_cast<const uint8_t*>(drawing.data()), drawing.size()}, true);
        return entry->second;
    }

private:
    std::map<std::tuple<int32_t, int32_t, int32_t>, Size> sizes_; // by width, length and divisor
};

std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The pages' text layers: each page's read from its bytes, and written as
// a compressed content stream and the fonts it shows, which the pages share
// and which are written after the last page.
class TextLayers {
public:
    TextLayers(const lumpda::PageWordsReader& pageWords, const std::string& outputName)
        : pageWords_(pageWords), outputName_(outputName)
    {
    }

    // The words of page `index` laid out; none without a reader. The
    // reader's failure names the page.
    PdfTextLayer Read(size_t index, const lumpda::PageAttributes& a, std::span<const uint8_t> bytes)
    {
        if (!pageWords_) return {};
        try {
            return LayOutText(pageWords_(a, bytes), a.length, kPointsPerInch / a.resolution.dpi(), codes_);
        } catch (const lumpda::Error& failure) {
            throw lumpda::Error(failure.status(), failure.document().empty() ? outputName_ : failure.document(),
                                PageLabel(index) + ": " + failure.problem(), failure.reason(), failure.errorNumber());
        }
    }

    // The page's font resources and contents after its image's, for a layer with words.
    std::string Write(PdfObjectWriter& objects, const PdfTextLayer& layer, uint32_t drawing)
    {
        const std::string resources = fonts_.Resources(objects, layer);
        const uint32_t content = objects.Reserve();
        const std::string compressed = Deflated(layer.content);
        objects.Object(content, "<< /Filter /FlateDecode >>", Bytes(compressed), true);
        return " /Font " + resources + " >> /Contents [" + Reference(drawing) + " " + Reference(content) + "]";
    }

    // Writes the fonts the pages showed.
    void Finish(PdfObjectWriter& objects) { fonts_.Finish(objects, codes_); }

private:
    const lumpda::PageWordsReader& pageWords_;
    const std::string& outputName_;
    PdfLayerCodes codes_;
    PdfLayerFonts fonts_;
};

// A page's objects: its text layer where it has words, the page, and its
// image with the page's bytes; the number of the page's.
uint32_t WritePage(PdfObjectWriter& objects, PageSizes& sizes, TextLayers& layers, uint32_t tree,
                   const lumpda::PageAttributes& a, std::span<uint8_t> bytes, const PdfTextLayer& layer)
{
    const PageSizes::Size& size = sizes.Of(objects, a);
    const std::string rest =
        layer.content.empty() ? " >> /Contents " + Reference(size.drawing) : layers.Write(objects, layer, size.drawing);
    const uint32_t page = objects.Reserve();
    const uint32_t image = objects.Reserve();
    objects.Object(page, "<< /Type /Page /Parent " + Reference(tree) + " /MediaBox " + size.mediaBox +
                             " /Resources << /XObject << " + kImageName + " " + Reference(image) + " >>" + rest +
                             " >>");
    if (a.fillOrder == 2)
        for (uint8_t& byte : bytes) byte = BitReversal()[byte];
    objects.Object(image, ImageDictionary(a), bytes, true);
    return page;
}

// The page tree: every page a kid of the one root, by the numbers of the
// page objects (four bytes a page, the most the writer keeps of one).
std::string PageTree(const std::vector<uint32_t>& kids)
{
    std::string text = "<< /Type /Pages /Count " + std::to_string(kids.size()) + " /Kids [";
    for (size_t i = 0; i < kids.size(); ++i) {
        text += i % kKidsPerLine ? ' ' : '\n';
        text += Reference(kids[i]);
    }
    return text + "\n] >>";
}

std::string Information(const PdfDocumentInfo& info, const std::string& outputName)
{
    std::string problem;
    const int64_t created = CreationTime(info.creationTime, problem);
    if (!problem.empty()) throw lumpda::Error(ERR_INVALID_PARAMETER, outputName, "cannot date the PDF", problem);
    const std::string title = info.title.empty() ? "" : "/Title " + PdfTextString(info.title) + " ";
    return "<< " + title + "/CreationDate " + PdfDate(created) + " /Producer (lumpda) >>";
}

} // namespace

void WritePdf(size_t count, const PdfPageSource& source, const PdfDocumentInfo& info, PdfSink& sink,
              const std::string& outputName, const lumpda::PageWordsReader& pageWords)
{
    const std::string information = Information(info, outputName);
    PdfObjectWriter objects(sink, outputName);
    const uint32_t catalog = objects.Reserve();
    const uint32_t tree = objects.Reserve();
    objects.Object(catalog, "<< /Type /Catalog /Pages " + Reference(tree) + " >>");
    PageSizes sizes;
    TextLayers layers(pageWords, outputName);
    std::vector<uint32_t> kids;
    kids.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const PdfPage page = source(i, objects.LentBuffer());
        CheckPage(page.attributes, i, outputName);
        const PdfTextLayer layer = layers.Read(i, page.attributes, page.data);
        kids.push_back(WritePage(objects, sizes, layers, tree, page.attributes, page.data, layer));
    }
    layers.Finish(objects);
    objects.Object(tree, PageTree(kids));
    // The identifier is of the pages alone, so that the same pages have it whenever they are made.
    const PdfDigest::Value identifier = objects.Digest();
    const uint32_t informationObject = objects.Reserve();
    objects.Object(informationObject, information);
    objects.Finish(catalog, informationObject, identifier);
}
