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

namespace {

// Builds the value as nlohmann's own parser does, checking the limits on the way. Each event
// costs the same however long the arrays are: the parser callback of the library looks through
// the whole parent array after every object, which made arrays of objects quadratic.
class BoundedBuilder {
public:
    explicit BoundedBuilder(const JsonLimits& limits) : limits_(limits) {}

    Json take() { return std::move(root_); }

    bool null() { return primitive(nullptr); }
    bool boolean(bool v) { return primitive(v); }
    bool number_integer(Json::number_integer_t v) { return primitive(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return primitive(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return primitive(v); }
    bool string(Json::string_t& v) {
        if (!open_.empty() && !open_.back().array && open_.back().key == "id") open_.back().id = v;
        enterValue();
        tooLong(v, "string");
        place(std::move(v));
        return true;
    }
    bool binary(Json::binary_t& v) { return primitive(std::move(v)); }

    bool start_object(std::size_t) { return start(false, Json::value_t::object); }
    bool start_array(std::size_t) { return start(true, Json::value_t::array); }
    bool key(Json::string_t& k) {
        open_.back().key = k;
        open_.back().index = 0; // a member is being read
        tooLong(k, "key");
        member_ = &stack_.back()->get_ref<Json::object_t&>()[k];
        return true;
    }
    bool end_object() { return end(); }
    bool end_array() { return end(); }

    [[noreturn]] bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        throw BadJson{withoutExceptionId(e.what())};
    }

    struct BadJson {
        std::string message;
    };

private:
    void enterValue() {
        if (!open_.empty()) ++open_.back().index;
    }
    void tooLong(const std::string& s, const char* what) const {
        if (s.size() > limits_.maxStringBytes)
            throw LimitBroken{std::string("a ") + what + " of " + std::to_string(s.size()) + " bytes at " + pathOf(open_) +
                              ", more than the " + std::to_string(limits_.maxStringBytes) + " allowed"};
    }
    template <class V>
    bool primitive(V&& v) {
        enterValue();
        place(std::forward<V>(v));
        return true;
    }
    template <class V>
    Json* place(V&& v) {
        if (stack_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            auto& array = parent.get_ref<Json::array_t&>();
            array.emplace_back(std::forward<V>(v));
            return &array.back();
        }
        *member_ = Json(std::forward<V>(v));
        return member_;
    }
    bool start(bool array, Json::value_t type) {
        enterValue();
        if (stack_.size() >= limits_.maxDepth)
            throw LimitBroken{"nested deeper than " + std::to_string(limits_.maxDepth) + " levels at " + pathOf(open_)};
        open_.push_back({array, -1, {}, {}});
        stack_.push_back(place(type));
        return true;
    }
    bool end() {
        open_.pop_back();
        stack_.pop_back();
        return true;
    }

    const JsonLimits& limits_;
    Json root_;
    std::vector<Json*> stack_; // the open arrays and objects, innermost last
    Json* member_ = nullptr;   // the member of the innermost object being read
    std::vector<OpenContainer> open_;
};

} // namespace

Json parseBoundedJson(std::string_view text, const std::string& where, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes)
        throw DataError(where + ": " + std::to_string(text.size()) + " bytes, more than the " + std::to_string(limits.maxBytes) +
                        " this game reads");
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        throw DataError(where + ": starts with a byte-order mark; save it as UTF-8 without one");
    BoundedBuilder builder(limits);
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const LimitBroken& broken) {
        throw DataError(where + ": " + broken.message);
    } catch (const BoundedBuilder::BadJson& bad) {
        throw DataError(where + ": bad JSON: " + bad.message);
    }
    return builder.take();
}

} // namespace engine
