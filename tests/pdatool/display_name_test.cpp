// Names as pdatool shows them: the password of a URL is masked, nothing else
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

} // namespace
