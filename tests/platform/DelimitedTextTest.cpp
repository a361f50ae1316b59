/*
 * Checks that JoinDelimited quotes an item holding a blank, tab, comma or quote, doubling inner
 * quotes, and that SplitDelimited reads that form back, trimming blanks around unquoted items.
 */
#include "platform/UDelimitedText.h"

#include <gtest/gtest.h>

using Items = std::vector<std::string>;

TEST(DelimitedText, Join) {
    // A lone empty item is quoted because an empty text splits to no items at all, while a
    // trailing empty item after a comma needs no quotes, as "a," reads back as "a" and "".
    const std::pair<Items, std::string> cases[] = {
        {{"a b", "c"}, "\"a b\",c"},
        {{"x", "y,z", "q\"t"}, "x,\"y,z\",\"q\"\"t\""},
        {{""}, "\"\""},
        {{}, ""},
        {{"a", ""}, "a,"},
        {{"tab\there"}, "\"tab\there\""},
    };
    for (const auto& [items, text] : cases) EXPECT_EQ(JoinDelimited(items), text);
}

TEST(DelimitedText, Split) {
    const std::pair<std::string, Items> cases[] = {
        {"\"a b\",c", {"a b", "c"}},
        {"a b,c", {"a", "b", "c"}},  // unquoted, a blank ends an item
        {"  x , y ", {"x", "y"}},
        {"a,", {"a", ""}},
        {"\"\"", {""}},
        {"", {}},
        {"\"q\"\"t\",\"y,z\"", {"q\"t", "y,z"}},
        {"a,,b", {"a", "", "b"}},
    };
    for (const auto& [text, items] : cases) EXPECT_EQ(SplitDelimited(text), items) << text;
}

TEST(DelimitedText, RoundTripsAwkwardItems) {
    const Items items = {"plain", "with blank", "comma,inside", "\"quoted\"", "", "trailing "};
    EXPECT_EQ(SplitDelimited(JoinDelimited(items)), items);
}
