// Broken data is refused with a message naming the file, the object and the field; nothing of
// the broken scene is created and the running scene goes on.
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <map>

using namespace scene_testing;

namespace {

// Feeds malformed asset files to a world and checks both the wording of the refusal and what
// survives it. A table of cases supplies the files to lay over a small default set and the
// fragments the error must contain. One loop gives each case its own asset folder and world,
// starts a scene built in code, asks for the broken one and steps a frame. Scene loads leave their
// error in lastSceneError, while instantiating a template throws DataError, so the two paths have
// separate tests. The last test keeps one world and replaces the file between two loads.
std::string sceneWith(const std::string& objects) { return R"({"format": 1, "objects": [)" + objects + "]}"; }
// Returns the opening brackets and then as many closing ones, so a depth of 3 gives [[[]]]. The
// brackets balance, which makes the text valid JSON from a depth of 1 up: a refusal has to come
// from the depth and not from the syntax.
std::string nestedArray(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
// The value is pasted in as raw JSON, so 3000000000 arrives as a number and a string must bring
// its own quotes. The object is always id "a" with the name "Alpha", which is what the cases match
// as object "a" ("Alpha").
std::string gaugeWith(const std::string& field, const std::string& value) {
    return sceneWith(R"({"id": "a", "name": "Alpha", "components": [{"type": "Gauge", "fields": {")" + field + "\": " + value + "}}]}");
}
// A chain of templates each built on the next, `length` long.
std::map<std::string, std::string> templateChain(int length) {
    // Keyed by path inside the asset folder, so the result can serve directly as the files of a
    // BrokenCase.
    std::map<std::string, std::string> files;
    // T0 names T1 as its base, T1 names T2 and so on. With a length of 40 the last file written
    // here is T39, whose base is T40.
    for (int i = 0; i < length; ++i) files["templates/T" + std::to_string(i) + ".json"] = R"({"format": 1, "base": "T)" + std::to_string(i + 1) + "\"}";
    // The chain ends in a template with a real root, so nothing in it dangles or loops and its
    // depth is the only reason to refuse it. A length of 40 makes 41 files, T0 to T40.
    files["templates/T" + std::to_string(length) + ".json"] = R"({"format": 1, "objects": [{"id": "root"}]})";
    // The scene names T0 alone and reaches the others through their bases. T0 to T31 make up the
    // 32 permitted levels, so T32 is the file the expected error names.
    files["scenes/Broken.json"] = sceneWith(R"({"template": "T0", "id": "t"})");
    return files;
}

// The override cases rely on this shape: "wheel" has a Gauge whose fields can be overridden, "car"
// has no component at all, and there is no object "wheell".
constexpr const char* kCarTemplate = R"({"format": 1, "objects": [
  {"id": "car", "children": [{"id": "wheel", "components": [{"type": "Gauge"}]}]}]})";

// Tips has two entries, so index 2 is the first one past the end. Bad stands in the same file, yet
// the cases that read Tips expect an error about the entry alone: a broken material must not spoil
// the rest of the table.
constexpr const char* kLooks = R"({"format": 1,
  "materials": {"Bad": {"color": "blue"}, "Good": {"mainTexture": "color/red"}},
  "values": {"Tips": ["a", "b"]}})";

// The cases fill this by position, so the order of the fields matters: label, files, expected
// fragments.
struct BrokenCase {
    // Shown in the trace of a failing check, to tell which case of the shared loop went wrong.
    const char* what;
    // A path that matches one of the defaults replaces that file, which is how some cases bring
    // their own data/looks.json.
    std::map<std::string, std::string> files; // written on top of the car template and the looks table
    // Each fragment must occur somewhere in the one message; their order and the text between them
    // are not checked.
    std::vector<std::string> expected;        // fragments of the error
};

// Built on the first call and returned by reference, so the loop over the cases does not copy the
// large texts, one of which is over 17 MiB.
const std::vector<BrokenCase>& brokenScenes() {
    // The size cases sit just past their limits: 70000 bytes against 65536, and 17 MiB of trailing
    // spaces, harmless as JSON, against 16777216 bytes. In the truncated file the scene's opening
    // takes 26 characters, so a cut at 40 falls inside the key "name" and the error is expected
    // one past the end, at column 41. A case with several files needs them all: the cyclic
    // templates, for example, are reached only because the scene instantiates A.
    static const std::vector<BrokenCase> cases = {
        {"bad JSON", {{"scenes/Broken.json", "{\n  \"format\": 1,\n  \"objects\": [{\"id\": \"a\",, }]\n}"}},
         {"scenes/Broken.json", "bad JSON", "line 3, column"}},
        {"unknown format", {{"scenes/Broken.json", R"({"format": 2, "objects": []})"}},
         {"scenes/Broken.json", "unknown format 2"}},
        {"no format", {{"scenes/Broken.json", R"({"objects": []})"}}, {"scenes/Broken.json", "\"format\" is missing"}},
        {"object without id", {{"scenes/Broken.json", sceneWith(R"({"name": "Alpha"})")}},
         {"scenes/Broken.json: objects[0]", "\"id\" is missing"}},
        {"unknown key", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "name": "Alpha", "positon": [0, 0, 0]})")}},
         {"scenes/Broken.json: object \"a\" (\"Alpha\")", "unknown key \"positon\""}},
        {"unknown component type", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "name": "Alpha", "components": [{"type": "Gauj"}]})")}},
         {"scenes/Broken.json: object \"a\" (\"Alpha\")", "unknown component type \"Gauj\""}},
        {"unknown field", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "name": "Alpha", "components": [{"type": "Gauge", "fields": {"sped": 1}}]})")}},
         {"object \"a\" (\"Alpha\")", "Gauge.sped", "no field"}},
        {"wrong value type", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "name": "Alpha", "components": [{"type": "Gauge", "fields": {"speed": "fast"}}]})")}},
         {"scenes/Broken.json: object \"a\" (\"Alpha\")", "Gauge.speed", "expected a number"}},
        {"dangling object reference", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"target": {"ref": "nobody"}}}]})")}},
         {"object \"a\"", "Gauge.target", "no object with id \"nobody\""}},
        {"dangling reference in an array", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"targets": [{"ref": "a"}, {"ref": "ghost"}]}}]})")}},
         {"Gauge.targets", "[1]", "\"ghost\""}},
        {"component reference to an object without it",
         {{"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"partner": {"ref": "b"}}}]}, {"id": "b"})")}},
         {"object \"a\"", "Gauge.partner", "no component"}},
        {"dangling template instance", {{"scenes/Broken.json", sceneWith(R"({"template": "Nope", "id": "n"})")}},
         {"scenes/Broken.json: object \"n\"", "no template \"Nope\""}},
        {"dangling template name in a field", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"spawns": {"template": "Nope"}}}]})")}},
         {"object \"a\"", "Gauge.spawns", "no template \"Nope\""}},
        {"dangling asset", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"texture": "nope"}}]})")}},
         {"object \"a\"", "Gauge.texture", "no texture named \"nope\""}},
        {"dangling material", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"material": "Nope"}}]})")}},
         {"Gauge.material", "no material named \"Nope\""}},
        {"broken material definition", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"material": "Bad"}}]})")}},
         {"object \"a\"", "Gauge.material", "data/looks.json: material \"Bad\": color"}},
        {"a material float beyond a float",
         {{"data/looks.json", R"({"format": 1, "materials": {"Shiny": {"floats": {"_Glossiness": 1e308}}}})"},
          {"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"material": "Shiny"}}]})")}},
         {"Gauge.material", "material \"Shiny\": floats._Glossiness", "expected a number, got 1e+308"}},
        {"a material float from a table that has no such value",
         {{"data/looks.json", R"({"format": 1, "materials": {"Shiny": {"floats": {"_Glossiness": {"data": "looks/Nope[0]"}}}}})"},
          {"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"material": "Shiny"}}]})")}},
         {"Gauge.material", "material \"Shiny\": floats._Glossiness", "has no value \"Nope\""}},
        {"dangling data value", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"tips": {"data": "looks/Nope"}}}]})")}},
         {"object \"a\"", "Gauge.tips", "data/looks.json has no value \"Nope\""}},
        {"data entry past the end", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"label": {"data": "looks/Tips[2]"}}}]})")}},
         {"object \"a\"", "Gauge.label", "\"Tips\" of data/looks.json has no entry 2"}},
        {"malformed data entry", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "components": [{"type": "Gauge", "fields": {"label": {"data": "looks/Tips[-1]"}}}]})")}},
         {"object \"a\"", "Gauge.label", "is not \"file/key\" or \"file/key[index]\""}},
        {"duplicate id", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "name": "First"}, {"id": "b", "children": [{"id": "a", "name": "Second"}]})")}},
         {"scenes/Broken.json: object \"a\" (\"Second\")", "duplicate id \"a\"", "(\"First\")"}},
        {"dangling parent", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "parent": "ghost"})")}},
         {"object \"a\"", "parent: no object with id \"ghost\""}},
        {"parent cycle", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "parent": "b"}, {"id": "b", "parent": "a"})")}},
         {"object \"a\"", "its own ancestor"}},
        {"cyclic base templates",
         {{"templates/A.json", R"({"format": 1, "base": "B"})"}, {"templates/B.json", R"({"format": 1, "base": "A"})"},
          {"scenes/Broken.json", sceneWith(R"({"template": "A", "id": "x"})")}},
         {"templates/A.json", "cycle", "A -> B -> A"}},
        {"bad value inside a template",
         {{"templates/Bad.json", R"({"format": 1, "objects": [{"id": "root", "children": [{"id": "wheel", "components": [{"type": "Gauge", "fields": {"count": 1.5}}]}]}]})"},
          {"scenes/Broken.json", sceneWith(R"({"template": "Bad", "id": "car"})")}},
         {"templates/Bad.json: object \"car/wheel\" (\"wheel\")", "Gauge.count", "expected an integer"}},
        {"bad override value names the file that wrote it",
         {{"scenes/Broken.json", sceneWith(R"({"template": "Car", "id": "car3", "overrides": {"wheel": {"components": {"Gauge": {"fields": {"speed": "x"}}}}}})")}},
         {"scenes/Broken.json: object \"car3/wheel\"", "Gauge.speed"}},
        {"override of an unknown object", {{"scenes/Broken.json", sceneWith(R"({"template": "Car", "id": "car3", "overrides": {"wheell": {"name": "W"}}})")}},
         {"scenes/Broken.json: object \"car3\"", "template \"Car\" has no object with id \"wheell\""}},
        {"override of a missing component", {{"scenes/Broken.json", sceneWith(R"({"template": "Car", "id": "car3", "overrides": {"car": {"components": {"Gauge": {"enabled": false}}}}})")}},
         {"object \"car3\"", "no Gauge component"}},
        {"binding to an unknown method",
         {{"scenes/Broken.json", sceneWith(R"({"id": "m", "components": [{"type": "Menu"}]}, {"id": "b", "name": "Play", "components": [{"type": "Clicker", "fields": {"onClick": [{"target": "m", "type": "Menu", "method": "Opne"}]}}]})")}},
         {"object \"b\" (\"Play\")", "Clicker.onClick", "[0]", "Menu has no method \"Opne\""}},
        {"binding without its argument",
         {{"scenes/Broken.json", sceneWith(R"({"id": "m", "components": [{"type": "Menu"}]}, {"id": "b", "components": [{"type": "Clicker", "fields": {"onClick": [{"target": "m", "type": "Menu", "method": "OpenSceene"}]}}]})")}},
         {"Clicker.onClick", "needs an argument (string)"}},
        {"binding argument of the wrong type",
         {{"scenes/Broken.json", sceneWith(R"({"id": "m", "components": [{"type": "Menu"}]}, {"id": "b", "components": [{"type": "Clicker", "fields": {"onClick": [{"target": "m", "type": "Menu", "method": "Buy", "arg": "three"}]}}]})")}},
         {"Clicker.onClick", "Menu.Buy: arg (int)", "expected an integer"}},
        {"binding to an object without the component",
         {{"scenes/Broken.json", sceneWith(R"({"id": "m", "name": "NotAMenu"}, {"id": "b", "components": [{"type": "Clicker", "fields": {"onClick": [{"target": "m", "type": "Menu", "method": "Reset"}]}}]})")}},
         {"Clicker.onClick", "\"NotAMenu\" has no Menu component"}},
        {"binding with a dangling asset argument",
         {{"scenes/Broken.json", sceneWith(R"({"id": "m", "components": [{"type": "Menu"}]}, {"id": "b", "components": [{"type": "Clicker", "fields": {"onClick": [{"target": "m", "type": "Menu", "method": "Play", "arg": "nope"}]}}]})")}},
         {"Clicker.onClick", "no sound clip named \"nope\""}},
        {"truncated file", {{"scenes/Broken.json", sceneWith(R"({"id": "a", "name": "Alpha"})").substr(0, 40)}},
         {"scenes/Broken.json", "bad JSON", "line 1, column 41"}},
        {"byte-order mark", {{"scenes/Broken.json", "\xEF\xBB\xBF" + sceneWith("")}}, {"scenes/Broken.json", "byte-order mark"}},
        {"nesting 10,000 deep in a field", {{"scenes/Broken.json", gaugeWith("weights", nestedArray(10000))}},
         {"scenes/Broken.json", "nested deeper than 64 levels", "objects[0] (id \"a\").components[0].fields.weights[0]"}},
        {"nesting 1,000,000 deep in a data table", {{"data/looks.json", "{\"format\": 1, \"values\": {\"Tips\": " + nestedArray(1000000) + "}}"},
                                                   {"scenes/Broken.json", gaugeWith("tips", R"({"data": "looks/Tips"})")}},
         {"object \"a\"", "Gauge.tips", "data/looks.json: nested deeper than 64 levels at values.Tips"}},
        {"children nested 10,000 deep", {{"scenes/Broken.json", [] {
             // The lambda is called on the spot, while the table is being built, because the text
             // needs loops and the map needs a finished string.
             std::string o;
             // Each pass opens an object and its children array, two levels of JSON, so the limit
             // of 64 is passed within the first few dozen of the 10,000 passes.
             for (int i = 0; i < 10000; ++i) o += R"({"id": "c", "children": [)";
             // Closes the array and the object of each pass, which keeps the text well formed;
             // otherwise a syntax error could be reported in place of the depth.
             for (int i = 0; i < 10000; ++i) o += "]}";
             // The same id "c" is used at each level, but the expected message is about nesting,
             // so the depth has to be reported ahead of the duplicate ids.
             return sceneWith(o);
         }()}},
         {"scenes/Broken.json", "nested deeper than 64 levels", "objects[0] (id \"c\").children[0]"}},
        {"a string longer than 64 KiB", {{"scenes/Broken.json", gaugeWith("label", "\"" + std::string(70000, 'x') + "\"")}},
         {"scenes/Broken.json", "a string of 70000 bytes", "fields.label"}},
        {"a file larger than 16 MiB", {{"scenes/Broken.json", sceneWith(R"({"id": "a"})") + std::string(17u << 20, ' ')}},
         {"scenes/Broken.json", "more than the 16777216 this game reads"}},
        {"templates built on each other 40 deep", templateChain(40), {"templates/T32.json", "templates nested more than 32 deep (through T0)"}},
        {"an object where a number belongs", {{"scenes/Broken.json", gaugeWith("speed", R"({"value": 3})")}},
         {"object \"a\" (\"Alpha\")", "Gauge.speed", "expected a number, got {\"value\":3}"}},
        {"a number beyond a float", {{"scenes/Broken.json", gaugeWith("speed", "1e300")}}, {"Gauge.speed", "expected a number, got 1e+300"}},
        {"an integer beyond an int", {{"scenes/Broken.json", gaugeWith("count", "3000000000")}},
         {"Gauge.count", "expected an integer from -2147483648 to 2147483647, got 3000000000"}},
        {"a whole float beyond an int", {{"scenes/Broken.json", gaugeWith("count", "1e300")}}, {"Gauge.count", "expected an integer"}},
        {"binding to a method of two parameters",
         {{"scenes/Broken.json", sceneWith(R"({"id": "m", "components": [{"type": "Menu"}]}, {"id": "b", "components": [{"type": "Clicker", "fields": {"onClick": [{"target": "m", "type": "Menu", "method": "Pair", "arg": 1}]}}]})")}},
         {"Clicker.onClick", "at most one"}},
    };
    return cases;
}

// Runs each case in a world of its own and checks three things after the refusal: the message, the
// name of the running scene, and the objects that exist.
TEST(BrokenFiles, SceneIsRefusedWithFileObjectAndFieldAndTheCurrentSceneRuns) {
    for (const BrokenCase& c : brokenScenes()) {
        // Lasts until the end of this pass, so failures below carry the name of their case.
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that a template or table written by one case cannot be
        // found by the next.
        TempAssets assets;
        // The defaults go in before the case's own files. In the opposite order they would
        // overwrite a case's data/looks.json and its error would never appear.
        assets.write("templates/Car.json", kCarTemplate);
        assets.write("data/looks.json", kLooks);
        // Writes the files of this case, scenes/Broken.json among them.
        for (auto& [path, text] : c.files) assets.write(path, text);
        auto world = makeWorld(assets);
        // This scene comes from code and not from a file, so it does not depend on the data under
        // test. It makes exactly one object, which the count below relies on.
        world->addSceneBuilder("Current", [](World& w) { w.createObject("Keeper"); });
        // The good scene must be running before the broken one is requested, or there would be
        // nothing to show that a refusal leaves it alone.
        world->loadSceneNow("Current");

        // Here the load is requested with loadScene and a frame follows, whereas the scene above
        // was loaded with loadSceneNow.
        world->loadScene("Broken");
        // The checks come after this step, so they describe a world that has gone on running since
        // the request.
        world->frame(0.02);
        // Non-fatal checks: if one fragment is missing the others are still tried, and the whole
        // message is printed each time.
        for (const std::string& fragment : c.expected) EXPECT_NE(world->lastSceneError().find(fragment), std::string::npos)
            << "missing \"" << fragment << "\" in: " << world->lastSceneError();
        // The name must not change to "Broken" even though that scene was asked for.
        EXPECT_EQ(world->sceneName(), "Current");
        // The one object is Keeper. A loader that created objects as it read and then gave up
        // would leave more.
        EXPECT_EQ(world->objects().size(), 1u) << "nothing of the broken scene exists";
        // The count alone would also be met if Keeper had been replaced by a single object of the
        // broken scene.
        EXPECT_NE(world->find("Keeper"), nullptr);
    }
}

// Covers the path without a scene: instantiate reports broken data by throwing, and the world must
// be as empty afterwards as it was before.
TEST(BrokenFiles, BrokenTemplateThrowsAndCreatesNothing) {
    // Simpler than BrokenCase, since one file and one fragment are enough here.
    struct Case { const char* what; std::string file; std::string expected; };
    // In the last case the object has no name, so its id stands in for it and the message reads
    // object "a" ("a").
    const std::vector<Case> cases = {
        {"two roots", R"({"format": 1, "objects": [{"id": "a"}, {"id": "b"}]})", "objects[0] and objects[1] are both roots"},
        {"overrides without a base", R"({"format": 1, "objects": [{"id": "a"}], "overrides": {}})", "needs a \"base\""},
        {"wrong value", R"({"format": 1, "objects": [{"id": "a", "components": [{"type": "Gauge", "fields": {"flag": "yes"}}]}]})",
         "templates/Pickup.json: object \"a\" (\"a\"): Gauge.flag: expected true or false"},
    };
    // Each file is written under the same name, Pickup, into a new folder and loaded by a new
    // world.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempAssets assets;
        assets.write("templates/Pickup.json", c.file);
        auto world = makeWorld(assets);
        try {
            // Expected to throw, so the next line is reached only if the broken template was
            // accepted.
            world->instantiate("Pickup");
            // Records a failure without leaving the loop, so the check for leftover objects and
            // the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            // Only DataError is caught; an exception of another type would leave the test and fail
            // it.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
        // Nothing was created before the call, so an object found here was left behind by the
        // refused template.
        EXPECT_TRUE(world->objects().empty());
    }
}

// The same world loads the same scene name twice with different text on disk, so an outcome
// remembered from the first attempt would show up as a failure.
TEST(BrokenFiles, AFixedFileIsReadAgain) {
    TempAssets assets;
    // A lone brace is cut-off JSON, which is enough for the first load to be refused.
    assets.write("scenes/Broken.json", "{");
    auto world = makeWorld(assets);
    // The refusal does not throw out of loadSceneNow; it is read from lastSceneError.
    world->loadSceneNow("Broken");
    // Confirms that the first load did fail, without which the second would prove nothing about
    // recovery.
    EXPECT_NE(world->lastSceneError(), "");
    // Overwrites the same path while the world is alive; neither the world nor the folder is
    // rebuilt.
    assets.write("scenes/Broken.json", sceneWith(R"({"id": "a"})"));
    world->loadSceneNow("Broken");
    // A successful load must also clear the error left by the earlier one.
    EXPECT_EQ(world->lastSceneError(), "");
    // The object was given no name, so it is found by its id.
    EXPECT_NE(world->find("a"), nullptr);
}

} // namespace
