/*
 * Parses JSON text under limits on total size, nesting and string length, reporting a broken limit
 * with the path to the offending value. The size is checked before parsing starts; the other
 * limits are checked in the parser's callback, which keeps a stack of open containers in step with
 * the parser. A broken limit leaves the parser as a private exception and becomes a DataError at
 * the end.
 */
#include "platform/engine/bounded_json.h"

#include <vector>

namespace engine {

namespace {

// nlohmann reports "[json.exception.parse_error.101] parse error at line 3, column 7: ..."; the
// bracketed id means nothing to whoever edits the file.
std::string withoutExceptionId(const std::string& what) {
    if (what.rfind("[json.exception.", 0) == 0)
        if (size_t close = what.find("] "); close != std::string::npos) return what.substr(close + 2);
    return what;
}

// Where the parser is, for the message: one entry per open array or object.
struct OpenContainer {
    bool array = false;
    // Starts at -1 because it is raised before each element, making the first one 0. In objects it
    // only tells whether a member has been reached, so that even an empty key counts.
    long long index = -1; // arrays: the element being read
    std::string key;      // objects: the member being read
    std::string id;       // objects: their "id" member, once read, so the message names the object
};

// Joins the containers from the outside in. A root object at key "objects", an array at index 3,
// an object with id "car3" at key "components" and an array at index 0 give objects[3] (id
// "car3").components[0]. An id shows up only if it was read before the failing value.
std::string pathOf(const std::vector<OpenContainer>& open) {
    std::string path;
    for (const OpenContainer& c : open) {
        // Tested before each container is added, so the path may run somewhat past 200 bytes.
        if (path.size() > 200) return path + "...";
        if (c.array) {
            if (c.index >= 0) path += "[" + std::to_string(c.index) + "]";
        } else {
            if (!c.id.empty()) path += " (id \"" + clipForMessage(c.id, 40) + "\")";
            if (!c.key.empty() || c.index >= 0) path += (path.empty() ? "" : ".") + clipForMessage(c.key, 40);
        }
    }
    return path.empty() ? "the top" : path;
}

// Not derived from the library's exceptions, so the parse_error handler below cannot catch it.
struct LimitBroken {
    std::string message;
};

} // namespace

// Cuts by bytes, not characters. With max 40, a text of 100 bytes gives its first 40 and "... (60
// more bytes)"; the note comes on top of max.
std::string clipForMessage(std::string_view text, size_t max) {
    if (text.size() <= max) return std::string(text);
    return std::string(text.substr(0, max)) + "... (" + std::to_string(text.size() - max) + " more bytes)";
}

Json parseBoundedJson(std::string_view text, const std::string& where, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes)
        throw DataError(where + ": " + std::to_string(text.size()) + " bytes, more than the " + std::to_string(limits.maxBytes) +
                        " this game reads");
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        throw DataError(where + ": starts with a byte-order mark; save it as UTF-8 without one");
    std::vector<OpenContainer> open;
    auto enterValue = [&] {
        if (!open.empty()) ++open.back().index;
    };
    auto tooLong = [&](const std::string& s, const char* what) {
        if (s.size() > limits.maxStringBytes)
            throw LimitBroken{std::string("a ") + what + " of " + std::to_string(s.size()) + " bytes at " + pathOf(open) +
                              ", more than the " + std::to_string(limits.maxStringBytes) + " allowed"};
    };
    const Json::parser_callback_t check = [&](int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            enterValue();
            // The outermost container has depth 0, so a limit of 64 allows depths 0 to 63 and
            // refuses the 65th level. This runs before the push, so the path ends at the place in
            // the parent.
            if (size_t(depth) >= limits.maxDepth)
                throw LimitBroken{"nested deeper than " + std::to_string(limits.maxDepth) + " levels at " + pathOf(open)};
            open.push_back({event == Json::parse_event_t::array_start, -1, {}, {}});
            break;
        case Json::parse_event_t::key:
            open.back().key = parsed.get<std::string>();
            open.back().index = 0; // a member is being read
            tooLong(open.back().key, "key");
            break;
        case Json::parse_event_t::value:
            if (!open.empty() && !open.back().array && open.back().key == "id" && parsed.is_string())
                open.back().id = parsed.get<std::string>();
            // Has to precede the length check, or the path would name the previous array element.
            enterValue();
            if (parsed.is_string()) tooLong(parsed.get_ref<const std::string&>(), "string");
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            if (!open.empty()) open.pop_back();
            break;
        }
        // Returning false would make the parser discard the value.
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), check);
    } catch (const LimitBroken& broken) {
        throw DataError(where + ": " + broken.message);
    } catch (const Json::parse_error& e) {
        throw DataError(where + ": bad JSON: " + withoutExceptionId(e.what()));
    }
}

} // namespace engine
