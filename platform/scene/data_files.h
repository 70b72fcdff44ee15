#pragma once
// The JSON files under the assets folder, each read and parsed once: a template instantiated a
// thousand times (pickups, rockets) is read from disk the first time only.
#include "platform/engine/registry.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace scene {

using engine::Json;

inline constexpr int kFormatVersion = 1;

// "Car3", "Netlyn Vehicles/Car3": slash-separated, no empty, "." or ".." segments.
bool isResourceName(const std::string& name);
std::string scenePath(const std::string& name);    // "scenes/<name>.json"
std::string templatePath(const std::string& name); // "templates/<name>.json"
std::string dataPath(const std::string& name);     // "data/<name>.json"

class DataFiles {
public:
    explicit DataFiles(std::filesystem::path assetsDir) : root_(std::move(assetsDir)) {}
    const std::filesystem::path& root() const { return root_; }

    bool exists(const std::string& relativePath) const;
    // The parsed document; throws DataError naming the file (with line and column for bad JSON),
    // or a document that is not an object of a known "format". Failures are not kept, so a fixed
    // file is read again.
    std::shared_ptr<const Json> load(const std::string& relativePath);
    // Relative paths of every data/ file, sorted.
    std::vector<std::string> dataFileList() const;

private:
    std::filesystem::path root_;
    std::unordered_map<std::string, std::shared_ptr<const Json>> parsed_;
};

// Throws DataError "<file>: unknown key "k"" for a key outside `allowed`.
void checkKeys(const Json& object, std::initializer_list<const char*> allowed, const std::string& where);

// A value from a data table, "looks/BodyTextures": the entry "BodyTextures" of "values" in
// data/looks.json; "cars/CarPrices[3]" is entry 3 of the array "CarPrices".
const Json& dataValue(DataFiles& files, const std::string& ref);

} // namespace scene
