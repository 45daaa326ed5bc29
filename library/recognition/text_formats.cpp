/*
 * Turns recognised pages into the pieces of a file, with one class for each format behind the
 * TextFormat interface. A caller writes Head, then Page for each page with numbers rising from 1,
 * then Tail. The pieces fit together in that order alone, as the page number decides whether a
 * separator comes first and Tail closes what Head opened. The objects keep no state between calls.
 */
#include "text_formats.h"

#include <cstdio>
#include <memory>

#include "lumpda.hpp"
#include "markup_text.h"

namespace {

std::string BoxNumbers(const lumpda::PixelBox& box, const char* apart)
{
    return std::to_string(box.left) + apart + std::to_string(box.top) + apart + std::to_string(box.right) + apart +
           std::to_string(box.bottom);
}

// One decimal, so 95.27 gives 95.3; WordsJson writes its dpi this way too.
std::string Confidence(float confidence)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(confidence));
    return text;
}

class PlainText : public TextFormat {
public:
    std::string Head(const std::string&) override { return ""; }
    std::string Page(const lumpda::RecognizedPage& page, int number, const std::string&) override
    {
        // The form feed goes in front of each page but the first, so none is added after the last,
        // and an empty page in between still shows as two feeds in a row.
        std::string out(number > 1 ? "\f" : "");
        return out.append(page.Text());
    }
    std::string Tail() override { return ""; }
};

class Hocr : public TextFormat {
public:
    std::string Head(const std::string& title) override
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n"
               "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n<title>" +
               XmlEscaped(title) +
               "</title>\n<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\"/>\n"
               "<meta name=\"ocr-system\" content=\"lumpda\"/>\n"
               "<meta name=\"ocr-capabilities\" content=\"ocr_page ocr_carea ocr_line ocrx_word\"/>\n</head>\n<body>\n";
    }

    std::string Page(const lumpda::RecognizedPage& page, int number, const std::string& source) override
    {
        const std::string id = std::to_string(number);
        // Adding 0.5 before the cut rounds to the nearest: 199.6 becomes 200.1 and then 200.
        const std::string dpi = std::to_string(static_cast<int>(page.resolution.dpi() + 0.5));
        // The title attribute is itself in double quotes, so the quotes round the image name are
        // written as entities; ppageno counts from 0, so page 1 has 0.
        std::string out = "<div class=\"ocr_page\" id=\"page_" + id + "\" title=\"image &quot;" + XmlEscaped(source) +
                          "&quot;; bbox 0 0 " + std::to_string(page.width) + " " + std::to_string(page.length) +
                          "; ppageno " + std::to_string(number - 1) + "; scan_res " + dpi + " " + dpi + "\">\n";
        // Counted over the whole page, not per parent, and joined to the page number so that ids
        // stay unique in the file: if the first block of page 2 has three lines, the next block
        // starts with line_2_4.
        int blocks = 0, lines = 0, words = 0;
        for (const lumpda::RecognizedBlock& block : page.blocks) {
            out += " <div class=\"ocr_carea\" id=\"block_" + id + "_" + std::to_string(++blocks) + "\" title=\"bbox " +
                   BoxNumbers(block.box, " ") + "\">\n";
            for (const lumpda::RecognizedLine& line : block.lines) {
                out += "  <span class=\"ocr_line\" id=\"line_" + id + "_" + std::to_string(++lines) +
                       "\" title=\"bbox " + BoxNumbers(line.box, " ") + "\">";
                // A space follows each word outside its span and keeps the words apart when the
                // tags are dropped; the confidence is rounded, 95.5 giving 96.
                for (const lumpda::RecognizedWord& word : line.words)
                    out += "<span class=\"ocrx_word\" id=\"word_" + id + "_" + std::to_string(++words) +
                           "\" title=\"bbox " + BoxNumbers(word.box, " ") + "; x_wconf " +
                           std::to_string(static_cast<int>(word.confidence + 0.5f)) + "\">" + XmlEscaped(word.text) +
                           "</span> ";
                out += "</span>\n";
            }
            out += " </div>\n";
        }
        return out + "</div>\n";
    }

    std::string Tail() override { return "</body>\n</html>\n"; }
};

class WordsJson : public TextFormat {
public:
    std::string Head(const std::string& title) override
    {
        return "{\"title\": " + lumpda::JsonString(title) + ",\n \"pages\": [";
    }

    std::string Page(const lumpda::RecognizedPage& page, int number, const std::string& source) override
    {
        // The comma goes before a page and not after it, since whether another follows is unknown
        // here.
        std::string out(number > 1 ? ",\n" : "\n");
        out += "  {\"source\": " + lumpda::JsonString(source) +
                          ", \"width\": " + std::to_string(page.width) + ", \"length\": " +
                          std::to_string(page.length) + ", \"dpi\": " + Confidence(static_cast<float>(page.resolution.dpi())) +
                          ",\n   \"blocks\": [";
        // Indexes rather than range loops, at all three levels, to tell the first element, which
        // takes no comma.
        for (size_t b = 0; b < page.blocks.size(); ++b) {
            const lumpda::RecognizedBlock& block = page.blocks[b];
            out.append(b ? "," : "").append("\n    {\"box\": " + Box(block.box) + ", \"lines\": [");
            for (size_t l = 0; l < block.lines.size(); ++l) {
                const lumpda::RecognizedLine& line = block.lines[l];
                out.append(l ? "," : "").append("\n     {\"box\": " + Box(line.box) + ", \"words\": [");
                for (size_t w = 0; w < line.words.size(); ++w)
                    out.append(w ? ", " : "")
                        .append("{\"text\": " + lumpda::JsonString(line.words[w].text) + ", \"box\": " +
                                Box(line.words[w].box) + ", \"confidence\": " + Confidence(line.words[w].confidence) +
                                "}");
                out += "]}";
            }
            out += "]}";
        }
        return out + "]}";
    }

    std::string Tail() override { return "\n ]}\n"; }

private:
    static std::string Box(const lumpda::PixelBox& box)
    {
        std::string out(1, '[');
        return out.append(BoxNumbers(box, ", ")).append(1, ']');
    }
};

} // namespace

std::unique_ptr<TextFormat> PlainTextFormat() { return std::make_unique<PlainText>(); }
std::unique_ptr<TextFormat> HocrFormat() { return std::make_unique<Hocr>(); }
std::unique_ptr<TextFormat> WordsJsonFormat() { return std::make_unique<WordsJson>(); }
