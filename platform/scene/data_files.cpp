/*
 * Reads JSON files below one root folder and keeps each document that passes its checks, so later
 * requests share it. The path helpers only join strings; dataValue has isResourceName approve the
 * file part before it builds a path. It then looks up a value in the kept document and returns a
 * reference into it, not a copy.
 */
#include "platform/scene/data_files.h"
#include "platform/engine/reflect.h"

#include "platform/engine/bounded_json.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

namespace scene {

using engine::DataError;

// Walks the name one segment at a time. A leading, trailing or doubled slash yields an empty
// segment and is refused, so "/Car3" and "Car3/" fail where "Cars/Car3" passes.
bool isResourceName(const std::string& name) {
    if (name.empty() || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (true) {
        const size_t slash = name.find('/', start);
        const std::string segment = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

std::string scenePath(const std::string& name) { return "scenes/" + name + ".json"; }
std::string templatePath(const std::string& name) { return "templates/" + name + ".json"; }
std::string dataPath(const std::string& name) { return "data/" + name + ".json"; }

bool DataFiles::exists(const std::string& relativePath) const {
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as absent and does not throw.
    return std::filesystem::is_regular_file(root_ / relativePath, ec);
}

std::shared_ptr<const Json> DataFiles::load(const std::string& relativePath) {
    if (auto it = parsed_.find(relativePath); it != parsed_.end()) return it->second;
    const engine::JsonLimits limits;
    std::error_code ec;
    const auto size = std::filesystem::file_size(root_ / relativePath, ec);
    // Tested before reading, so an oversized file is not pulled into memory. If the size cannot be
    // had, the open below reports the problem.
    if (!ec && size > limits.maxBytes)
        throw DataError(relativePath + ": " + std::to_string(size) + " bytes, more than the " + std::to_string(limits.maxBytes) +
                        " this game reads");
    std::ifstream in(root_ / relativePath, std::ios::binary);
    if (!in) throw DataError(relativePath + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    auto doc = std::make_shared<Json>(engine::parseBoundedJson(text.str(), relativePath, limits));
    if (!doc->is_object()) throw DataError(relativePath + ": expected a JSON object at the top");
    auto format = doc->find("format");
    if (format == doc->end()) throw DataError(relativePath + ": \"format\" is missing (this build reads format 1)");
    // The type is tested first: 1.0 and "1" are refused here, and get is not called on a value
    // that is no number.
    if (!format->is_number_integer() || format->get<long long>() != kFormatVersion)
        throw DataError(relativePath + ": unknown format " + format->dump() + " (this build reads format 1)");
    parsed_.emplace(relativePath, doc);
    return doc;
}

std::vector<std::string> DataFiles::dataFileList() const {
    std::vector<std::string> out;
    std::error_code ec;
    const auto dir = root_ / "data";
    if (!std::filesystem::is_directory(dir, ec)) return out;
    // The stepping call takes the error code too, so a folder that cannot be entered ends the walk
    // without an exception.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != std::filesystem::end(it); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json")
            out.push_back(std::filesystem::relative(it->path(), root_).generic_string());
    // Directory order differs between systems. Sorting makes everything that follows from the
    // order repeatable, such as which of two clashing files an error names first.
    std::sort(out.begin(), out.end());
    return out;
}

// Without this a misspelt key would be ignored and its setting silently lost.
void checkKeys(const Json& object, std::initializer_list<const char*> allowed, const std::string& where) {
    for (auto& [key, value] : object.items())
        if (std::none_of(allowed.begin(), allowed.end(), [&key = key](const char* a) { return key == a; }))
            throw DataError(where + ": unknown key \"" + key + "\"");
}

// The last slash divides file from key, so the file part may contain folders: "a/b/c" reads key
// "c" of data/a/b.json. The key itself cannot contain a slash.
const Json& dataValue(DataFiles& files, const std::string& ref) {
    const size_t slash = ref.rfind('/');
    if (slash == std::string::npos || slash + 1 == ref.size() || !isResourceName(ref.substr(0, slash)))
        throw DataError("data reference \"" + ref + "\" is not \"file/key\"");
    const std::string file = dataPath(ref.substr(0, slash));
    if (!files.exists(file)) throw DataError("data reference \"" + ref + "\": there is no " + file);
    auto doc = files.load(file);
    // The material index accepts the same three keys; a new top-level key has to be added in both
    // places.
    checkKeys(*doc, {"format", "materials", "values"}, file);
    auto values = doc->find("values");
    std::string key = ref.substr(slash + 1);
    // "CarPrices[3]": one entry of a table's column, so a template can read its own car's row.
    std::optional<size_t> entry;
    if (const size_t open = key.find('['); open != std::string::npos) {
        size_t index = 0;
        const char* first = key.data() + open + 1;
        const char* last = key.data() + key.size() - 1;
        auto [end, error] = std::from_chars(first, last, index);
        if (key.back() != ']' || first == last || error != std::errc() || end != last)
            throw DataError("data reference \"" + ref + "\" is not \"file/key\" or \"file/key[index]\"");
        entry = index;
        // From "CarPrices[3]" the key keeps "CarPrices" and entry holds 3, so the lookups below
        // see the bare name.
        key.resize(open);
    }
    if (values == doc->end() || !values->is_object() || !values->contains(key))
        throw DataError("data reference \"" + ref + "\": " + file + " has no value \"" + key + "\"");
    // The document is kept alive by the cache for as long as the files object lives.
    const Json& value = values->at(key);
    if (!entry) return value;
    // Checked here so that a wrong index or a value that is no array is reported with the
    // reference as written, not as a bare library exception.
    if (!value.is_array() || *entry >= value.size())
        throw DataError("data reference \"" + ref + "\": \"" + key + "\" of " + file + " has no entry " + std::to_string(*entry));
    return value.at(*entry);
}

} // namespace scene
