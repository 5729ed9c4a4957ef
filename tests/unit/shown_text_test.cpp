// shown_text: what a message may show of a name or a text from outside.
#include "safekeeping/shown_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Case {
    std::string in;
    std::string out;
};

TEST(ShownText, WritesControlsBadBytesAndPercentAsHexAndKeepsTheRest) {
    const Case cases[] = {
        {"tamrk.inf", "tamrk.inf"},
        {"", ""},
        {"a b~", "a b~"},
        {"100%", "100%25"},
        {"%1B", "%251B"},
        {std::string("\0x", 2), "%00x"},
        {"\x1b]0;owned\x07", "%1B]0;owned%07"},
        {"line\nnext\r\t", "line%0Anext%0D%09"},
        {"\x1f \x7f", "%1F %7F"},
        // C1 controls as UTF-8, both bytes: CSI (U+009B) and NEL (U+0085).
        {"\xc2\x9b"
         "31m",
         "%C2%9B31m"},
        {"\xc2\x85", "%C2%85"},
        {"\xc2\x80", "%C2%80"},
        {"\xc2\x9f", "%C2%9F"},
        // The first code point past the C1 range, and other well-formed UTF-8, stay.
        {"\xc2\xa0", "\xc2\xa0"},
        {"gr\xc3\xbc\xc3\x9f", "gr\xc3\xbc\xc3\x9f"},
        {"\xe2\x82\xac", "\xe2\x82\xac"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        // A lone C1 byte (an 8-bit CSI to a terminal that reads them) and other strays.
        {"\x9b"
         "2J",
         "%9B2J"},
        {"\x80", "%80"},
        {"\xff\xfe", "%FF%FE"},
        // A cut sequence, then the byte after it read afresh.
        {"\xc3", "%C3"},
        {"\xe2\x82x", "%E2%82x"},
        {"\xe2\x82\x1b", "%E2%82%1B"},
        // Overlong forms, a surrogate, past U+10FFFF.
        {"\xc0\x9b", "%C0%9B"},
        {"\xc1\xbf", "%C1%BF"},
        {"\xe0\x82\x9b", "%E0%82%9B"},
        {"\xed\xa0\x80", "%ED%A0%80"},
        {"\xf0\x82\x82\x9b", "%F0%82%82%9B"},
        {"\xf4\x90\x80\x80", "%F4%90%80%80"},
        {"\xf5\x80\x80\x80", "%F5%80%80%80"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown_text(c.in), c.out) << "input: " << c.in;
}

} // namespace
