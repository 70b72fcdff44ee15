/*
 * Builds the game that the driver tests run against and feeds scripts to it. A launch creates a
 * world on the test's profile file, registers the Probe type, adds the assets and the scene
 * builders, and then loads Menu, whose builder needs the type and assets already in place. Running
 * a script collects the printed lines as JSON and can replace the world when the script restarts.
 * Since the profile file stays the same, saved preferences carry over to the new world, while
 * scene state is built afresh.
 */
#include "tests/driver/driver_fixture.h"

#include "platform/ui/ui.h"

namespace driver::testing {

namespace {
engine::SceneObject& object(engine::World& w, const char* name, const char* tag = "Untagged") {
    engine::SceneObject& o = w.createObject(name);
    o.setTag(tag);
    return o;
}

void addAssets(engine::World& w) {
    auto checker = std::make_shared<engine::Texture>("Checker");
    checker->width = checker->height = 2;
    // Two by two pixels of four bytes each make 16 bytes.
    checker->rgba.assign(16, 255);
    w.assets().add(checker);
    auto paint = std::make_shared<engine::Material>("Red Paint");
    paint->mainTexture = checker;
    paint->color = {1, 0, 0, 1};
    paint->floats["_Glossiness"] = 0.5f;
    paint->colors["_EmissionColor"] = {0, 0, 0, 1};
    // The same texture object serves as main texture and as this extra one, so both print as
    // "Checker".
    paint->textures["_ShadowTex"] = checker;
    w.assets().add(paint);
    w.assets().add(std::make_shared<engine::Material>("Blue Paint"));
}
} // namespace

namespace {
// Binds a listener to a Probe method by name. Leaving out the argument gives a null Json, which is
// read as "nothing bound".
engine::Binding callOn(engine::SceneObject& target, const char* method, engine::Json argument = nullptr) {
    engine::Binding b;
    b.target = &target;
    b.type = "Probe";
    b.method = method;
    // Must be read before the argument is moved away below.
    b.hasArgument = !argument.is_null();
    b.passesValue = !b.hasArgument; // no bound argument: the widget passes its own value
    b.argument = std::move(argument);
    return b;
}

// Widgets whose listeners call the controller's Probe.
void addWidgets(engine::World& w, engine::SceneObject& controller) {
    auto& title = object(w, "Title").addComponent<engine::Text>();
    title.text = "carcity";
    title.color = {1, 1, 0, 1};

    engine::SceneObject& play = object(w, "Play Button");
    play.addComponent<engine::Image>().sprite = w.assets().get<engine::Sprite>("icon/coin");
    // Adds 1, while the two buttons that must not fire add 100, so one unwanted call shows plainly
    // in the count.
    play.addComponent<engine::Button>().onClick.bindings.push_back(callOn(controller, "Add", 1));

    auto& locked = object(w, "Locked Button").addComponent<engine::Button>();
    locked.interactable = false;
    locked.onClick.bindings.push_back(callOn(controller, "Add", 100));

    engine::SceneObject& closed = object(w, "Closed Button");
    closed.addComponent<engine::Button>().onClick.bindings.push_back(callOn(controller, "Add", 100));
    closed.setActive(false);

    auto& name = object(w, "Name Input").addComponent<engine::InputField>();
    name.characterLimit = 5;
    // With no bound argument, Rename receives the text that was entered.
    name.onEndEdit.bindings.push_back(callOn(controller, "Rename"));

    auto& region = object(w, "Region").addComponent<engine::Dropdown>();
    region.options = {"Europe", "Asia"};
    // Index 1 selects "Asia"; the options are filled in first so that the index has something to
    // refer to.
    region.setValue(1);
}
} // namespace

// Creation order matters here: the answers to "tagged" list Helper before Car3(Clone) for this
// reason.
void buildMenu(engine::World& w) {
    engine::SceneObject& controller = object(w, "Controller", "GameController");
    engine::SceneObject& panel = object(w, "Panel");
    panel.setActive(false);
    engine::SceneObject& helper = object(w, "Helper", "Player");
    object(w, "Car3(Clone)", "Player");
    object(w, "Hidden", "Player").setActive(false);
    auto& partner = helper.addComponent<Probe>();
    partner.label = "helper";
    auto& p = controller.addComponent<Probe>();
    p.panel = &panel;
    p.partner = &partner;
    p.items = {&panel, &helper};
    p.paint = w.assets().get<engine::Material>("Red Paint");
    p.picture = w.assets().get<engine::Texture>("Checker");
    addWidgets(w, controller);
}

void buildGarage(engine::World& w) { object(w, "Garage Door").addComponent<Probe>().label = "garage"; }

// Also runs while the fixture is being constructed, so dir must be declared before world in the
// class.
std::unique_ptr<engine::World> DriverTest::launch() {
    runtime::GameOptions options;
    options.profilePath = dir / "profile.db";
    auto w = runtime::createGameWorld(options);
    engine::registerType<Probe>(w->registry(), "Probe");
    addAssets(*w);
    w->addSceneBuilder("Menu", buildMenu);
    w->addSceneBuilder("Garage", buildGarage);
    w->loadSceneNow("Menu");
    return w;
}

ScriptRun DriverTest::run(const std::string& script, double fps) {
    std::istringstream in(script);
    std::ostringstream out;
    DriverOptions options;
    options.fps = fps;
    options.restart = [this]() -> engine::World& {
        // Destroys the old world before the new one is built; assignment alone would have both
        // alive on the same profile file for a while.
        world.reset();
        world = launch();
        return *world;
    };
    ScriptRun r;
    r.status = runScript(*world, in, out, options);
    r.text = out.str();
    std::istringstream lines(r.text);
    // A line that is not JSON makes parse throw, which fails the test.
    for (std::string line; std::getline(lines, line);) r.answers.push_back(engine::Json::parse(line));
    return r;
}

// Needs an active "Controller" with a Probe, so it cannot be used once a script has moved on to
// the Garage scene.
Probe& DriverTest::controller() { return *world->find("Controller")->getComponent<Probe>(); }

} // namespace driver::testing
