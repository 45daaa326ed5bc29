// Names as pdatool shows them: the password of a URL is masked, and bytes
// that could act on a terminal or are not UTF-8 are escaped; nothing else
// changes.
#include <gtest/gtest.h>

#include "display_name.h"

namespace {

TEST(DisplayName, MasksOnlyTheUrlPassword)
{
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"http://alice:s3cret@host/doc.pda", "http://alice:***@host/doc.pda"},
        {"HTTPS://alice:s3cret@host:8443/a/b.pda?x=1", "HTTPS://alice:***@host:8443/a/b.pda?x=1"},
        {"ftp://alice:s3cret@host", "ftp://alice:***@host"},
        {"ftp://alice:p@ss:w@rd@host/f.pda", "ftp://alice:***@host/f.pda"}, // the last @ ends the user part
        {"http://alice:@host/doc.pda", "http://alice:***@host/doc.pda"},
        {"http:\\\\alice:s3cret@host\\doc.pda", "http:\\\\alice:***@host\\doc.pda"},
        {"ftp://alice@host/f.pda", "ftp://alice@host/f.pda"},       // no password
        {"http://host:8080/a:b@c.pda", "http://host:8080/a:b@c.pda"}, // the @ is in the path
        {"http://host/doc.pda?who=a:b@c", "http://host/doc.pda?who=a:b@c"},
        {"http://host/doc.pda#a:b@c", "http://host/doc.pda#a:b@c"},
        {"/tmp/a:b@c.pda", "/tmp/a:b@c.pda"},
        {"mem://a:b@c", "mem://a:***@c"}, // every scheme alike
        {"1http://a:b@c/", "1http://a:b@c/"}, // not a scheme
        {"http:/a:b@c/", "http:/a:b@c/"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayName(c.name), c.shown) << c.name;
}

TEST(PrintableText, EscapesControlBytesAndAnythingButUtf8)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain name.pda", "plain name.pda"},
        {"a\033[2J\nb", "a\\x1b[2J\\x0ab"},
        {std::string("nul\0tab\tdel\x7f", 12), "nul\\x00tab\\x09del\\x7f"},
        {"Brief \xc3\xbc \xe6\x96\x87 \xf0\x9f\x93\x84", "Brief \xc3\xbc \xe6\x96\x87 \xf0\x9f\x93\x84"}, // 2, 3 and 4 bytes
        {"latin1 \xe9t\xe9", "latin1 \\xe9t\\xe9"},
        {"stray \x80 continuation", "stray \\x80 continuation"},
        {"cut \xe6\x96", "cut \\xe6\\x96"},                  // a sequence that ends too soon
        {"\xe6\x96x", "\\xe6\\x96x"},                          // or is broken off
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"past the last \xf4\x90\x80\x80 \xf5\x80", "past the last \\xf4\\x90\\x80\\x80 \\xf5\\x80"},
        {"last \xf4\x8f\xbf\xbf", "last \xf4\x8f\xbf\xbf"},
        {"a backslash \\x41 stays", "a backslash \\x41 stays"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrintableText(c.text), c.shown) << c.text;
        EXPECT_EQ(PrintableText(c.shown), c.shown) << "escaping again changes nothing: " << c.shown;
    }
}

TEST(DisplayName, MasksThePasswordAndEscapesTheRest)
{
    EXPECT_EQ(DisplayName("ftp://alice:s3\033cret@host/\x1b\xff.pda"), "ftp://alice:***@host/\\x1b\\xff.pda");
}

} // namespace
