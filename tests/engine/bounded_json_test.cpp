// The bounded parser gives what nlohmann's own parser gives, and refuses what breaks a limit
// or is not JSON with the place named.
#include "platform/engine/bounded_json.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(BoundedJson, GivesTheSameValuesAsThePlainParser) {
    for (const char* text : {
             "{}", "[]", "null", "true", "-0", "1e3", "18446744073709551615", "-9223372036854775808", "\"\\u00e9\\ud83d\\ude00\"",
             "[{}, [], {\"a\": [1, {\"b\": null}]}, \"x\", 2.5]",
             "{\"id\": \"car3\", \"id\": \"car4\", \"k\": {\"k\": {\"k\": [[], [{}]]}}}", // the last duplicate wins
             " [ 1 ,\n 2 ] ",
         }) {
        EXPECT_EQ(parseBoundedJson(text, "t"), Json::parse(text)) << text;
    }
    // Long arrays of objects (once quadratic) come out whole.
    std::string many = "[";
    for (int i = 0; i < 100000; ++i) many += i ? ",{}" : "{}";
    many += "]";
    const Json parsed = parseBoundedJson(many, "many");
    // The size is asserted first because back() needs a non-empty array.
    ASSERT_EQ(parsed.size(), 100000u);
    EXPECT_TRUE(parsed.back().is_object());
}

TEST(BoundedJson, RefusesWithTheFileAndThePlace) {
    struct Case {
        std::string text;
        const char* message;
    };
    // "{"a": [1, 2," has 12 characters, so column 13 is just past its end. 65 brackets are one
    // more than the limit.
    const Case cases[] = {
        {"{\"a\": [1, 2,", "t: bad JSON: parse error at line 1, column 13"},
        {"[1] 2", "t: bad JSON: parse error at line 1, column 5"},
        {"[1e400]", "t: bad JSON: number overflow"},
        {std::string(65, '[') + std::string(65, ']'), "t: nested deeper than 64 levels at [0]"},
        {"[{\"id\": \"car3\", \"x\": \"" + std::string(70000, 'a') + "\"}]",
         "t: a string of 70000 bytes at [0] (id \"car3\").x, more than the 65536 allowed"},
        {"{\"" + std::string(70000, 'k') + "\": 1}", "t: a key of 70000 bytes"},
    };
    for (const Case& c : cases) {
        try {
            parseBoundedJson(c.text, "t");
            // Reached only if nothing was thrown; the loop still goes on to the other cases.
            ADD_FAILURE() << c.message;
        } catch (const DataError& e) {
            // rfind from position 0 matches only at the start, so the message may go on after the
            // expected text.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    // Exactly 64 levels are accepted, which fixes the limit from the other side.
    EXPECT_EQ(parseBoundedJson(std::string(64, '[') + std::string(64, ']'), "t").dump(), std::string(64, '[') + std::string(64, ']'));
}

} // namespace
} // namespace engine
