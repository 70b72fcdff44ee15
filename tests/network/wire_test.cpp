/*
 * Drives the wire format in both directions without a network. Values go through encode and decode
 * and must come back equal, while hand-built or damaged bytes must yield no message and an error
 * text that gives the reason. Property lists are flattened to a wire array, read back and merged
 * into a local list. The last test takes InlineText across the length at which its storage
 * changes. The tests share no state, so each can run alone.
 */
#include "platform/network/inline_text.h"
#include "platform/network/wire.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace network;

TEST(Wire, EveryValueKindRoundTrips) {
    // The explicit types matter, since a value's kind follows from its C++ type. The array within
    // an array makes both the coding and the comparison recurse.
    const NetArray args = {int32_t(-7), 2.5f, true, std::string("Ann : hi"), glm::vec3(1, 2, 3), glm::quat(0.5f, 0.5f, 0.5f, 0.5f),
                           Bytes{0, 255, 7}, NetArray{int32_t(1), NetArray{std::string("deep")}}};
    const Bytes bytes = encode(MsgType::Rpc, {int32_t(1000001), std::string("RPCChat"), false, true, args});
    EXPECT_EQ(bytes[0], kWireVersion);
    EXPECT_EQ(bytes[1], uint8_t(MsgType::Rpc));
    Decoded d = decode(bytes.data(), bytes.size());
    ASSERT_TRUE(d.message) << d.error;
    EXPECT_EQ(d.message->fields[4].a(), args);
}

TEST(Wire, FloatsTravelAsFloatsWhateverTheirValue) {
    // Whole numbers, and numbers past the 32-bit integers, are still floats on arrival.
    const NetArray floats = {2.0f, -5.0f, 0.0f, 3.0e9f, -1.0e12f, 1.0e30f};
    const Bytes bytes = encode(MsgType::State, {int32_t(1000001), int32_t(1), floats});
    Decoded d = decode(bytes.data(), bytes.size());
    ASSERT_TRUE(d.message) << d.error;
    EXPECT_EQ(d.message->fields[2].a(), floats);
}

TEST(Wire, MalformedMessagesAreRefusedWithAReason) {
    const Bytes good = encode(MsgType::Destroy, {int32_t(5)});
    auto withByte = [&](size_t i, uint8_t b) { Bytes x = good; x[i] = b; return x; };
    Bytes trailing = good;
    trailing.push_back(0xc0);
    // Destroy carrying a 64-bit integer, a double, a string where an int belongs, a map.
    const Bytes big = {kWireVersion, uint8_t(MsgType::Destroy), 0x91, 0xcf, 1, 0, 0, 0, 0, 0, 0, 0};
    const Bytes dbl = {kWireVersion, uint8_t(MsgType::Destroy), 0x91, 0xcb, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0};
    const Bytes str = {kWireVersion, uint8_t(MsgType::Destroy), 0x91, 0xa1, 'x'};
    const Bytes map = {kWireVersion, uint8_t(MsgType::Destroy), 0x91, 0x80};
    const Bytes nan = [] {
        Bytes b = {kWireVersion, uint8_t(MsgType::Rpc), 0x95, 0x01, 0xa1, 'm', 0xc2, 0xc2, 0x91, 0xca, 0x7f, 0xc0, 0, 0};
        return b;
    }();
    // In MessagePack 0xda starts a string with a two-byte length, here 0x1000 or 4096. Exactly
    // that many bytes follow, so the message is complete and only its length is at fault.
    Bytes longString = {kWireVersion, uint8_t(MsgType::SetNickname), 0x91, 0xda, 0x10, 0x00};
    longString.resize(longString.size() + 0x1000, 'a');
    Bytes deep = {kWireVersion, uint8_t(MsgType::SetProps), 0x91};
    // Ten one-element arrays inside the field list make eleven levels around a single integer,
    // each of them well formed.
    for (int i = 0; i < 10; ++i) deep.push_back(0x91);
    deep.push_back(0x01);
    // `error` is a fragment looked for anywhere in the decoder's text, so the wording around it
    // may change freely.
    struct Case { const char* what; Bytes bytes; const char* error; } cases[] = {
        {"too short", {kWireVersion, 1}, "shorter"},
        {"other version", withByte(0, 9), "wire version 9"},
        {"unknown type", withByte(1, 200), "unknown message type"},
        {"trailing bytes", trailing, "bytes after"},
        {"field count", encode(MsgType::Destroy, {int32_t(1), int32_t(2)}), "2 fields, expected 1"},
        {"64-bit integer", big, "32-bit"},
        {"double", dbl, "unsupported"},
        {"wrong kind", str, "field 0 is string, expected int"},
        {"map", map, "unsupported"},
        {"NaN", nan, "not finite"},
        {"string over the cap", longString, "Set"},
        {"nesting", deep, "SetProps"},
        {"truncated", Bytes(good.begin(), good.end() - 1), "Destroy"},
    };
    for (const Case& c : cases) {
        Decoded d = decode(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(d.message) << c.what;
        EXPECT_NE(d.error.find(c.error), std::string::npos) << c.what << ": " << d.error;
    }
}

TEST(Wire, PropertiesMergeByKeyAndRefuseOddArrays) {
    Props p = {{"IsPlayerReady", false}};
    // The known key is overwritten in place, so entry 0 turns from false to true, and "car" is
    // added as a second entry.
    mergeProps(p, propsFromWire(propsToWire({{"IsPlayerReady", true}, {"car", int32_t(3)}})));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(p[0].second.b());
    // First a key with no value after it, then a full pair whose key is not a string.
    EXPECT_THROW(propsFromWire({std::string("lonely")}), std::invalid_argument);
    EXPECT_THROW(propsFromWire({int32_t(1), int32_t(2)}), std::invalid_argument);
}

// The room's copy of an object's path: in place up to 31 bytes, in a block beyond. Copies,
// moves and assignments across that boundary keep the text and leave the source valid.
TEST(InlineText, KeepsEveryLengthThroughCopiesMovesAndAssignments) {
    for (const size_t n : {size_t(0), size_t(1), size_t(21), size_t(31), size_t(32), size_t(128)}) {
        SCOPED_TRACE(n);
        std::string text(n, 'a');
        for (size_t i = 0; i < n; ++i) text[i] = char('a' + i % 26);
        InlineText t(text);
        EXPECT_EQ(t.view(), text);
        InlineText copy(t);
        EXPECT_EQ(copy.view(), text);
        InlineText moved(std::move(copy));
        EXPECT_EQ(moved.view(), text);
        EXPECT_EQ(copy.size(), 0u); // NOLINT: a moved-from text is empty, not freed twice
        // A target of 3 bytes starts in place and one of 40 in a block, so each length is assigned
        // over both kinds of storage.
        for (const size_t other : {size_t(3), size_t(40)}) {
            InlineText target(std::string(other, 'z'));
            target = t;
            EXPECT_EQ(target.view(), text);
            InlineText movedInto(std::string(other, 'z'));
            movedInto = InlineText(text);
            EXPECT_EQ(movedInto.str(), text);
        }
        const InlineText& same = t; // through a reference, so the compiler lets it be
        t = same;                     // self-assignment keeps the text
        EXPECT_EQ(t.view(), text);
    }
}
