#pragma once
// The game in a window: an SDL2 window with an OpenGL 3.3 core context, the world and UI
// renderers, input from SDL's events, and the sound device. The World does not know about it:
// the window reads the world after each frame and feeds its input before the next.
#include "platform/engine/world.h"
#include "platform/ui_input/ui_action.h"
#include "platform/ui_input/ui_state.h"
#include "platform/window/frame_scene.h"
#include "platform/window/render_stats.h"
#include "platform/window/screen_geometry.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

union SDL_Event;

namespace window {

class GpuCache;
class UiBatch;
class UiBuilder;

// Something of the window's own over the game (a replay's playback bar): it takes the events it
// wants before the game sees them, and draws over everything.
class WindowLayer {
public:
    virtual ~WindowLayer() = default;
    // True when the event was the layer's.
    virtual bool handle(const SDL_Event& e, engine::Vec2 screen) = 0;
    virtual void build(engine::Vec2 screen, UiBuilder& builder, UiBatch& out) = 0;
};

class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    // Frames per second the window draws at most; 0: as fast as the display's refresh allows.
    double fpsCap = 0;
    // Waits for the display's refresh when uncapped; a driver script turns it off to run fast.
    bool vsync = true;
    // Web addresses the game opens go to the desktop's browser (off for unattended runs).
    bool openUrls = true;
    std::string title = "carcity";
    // The 3D scene is drawn at this fraction of the window's pixels (the UI always at full
    // resolution). 0: automatic, full resolution on a GPU and, on a software renderer, as many
    // pixels as it fills at 60 frames a second.
    float renderScale = 0;
};

// The automatic scale for a drawable of that size at the engine's quality level: 1 on a GPU; on a
// software renderer the scene keeps to kSoftwareScenePixels. The two lowest levels (the settings'
// low graphics choice and below) draw fewer pixels still, for a machine that cannot keep up.
inline constexpr double kSoftwareScenePixels = 640.0 * 360.0;
float automaticRenderScale(bool softwareRenderer, int width, int height, int qualityLevel);
// Samples a pixel the scene is drawn with: the high levels smooth its edges with four (or the
// driver's most, if fewer), the others draw one.
int sceneSamples(int qualityLevel, int mostSamples);

class GameWindow {
public:
    // Throws WindowError when there is no display or no OpenGL 3.3 core context.
    explicit GameWindow(const WindowOptions& options);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Points the world's screen, resolution changes and sound at this window. Call again for
    // a relaunched world.
    void attach(engine::World& world);
    // Handles pending events; false once the player has closed the window.
    bool pollEvents(engine::World& world);
    // Just before world.frame(): this frame's mouse axes.
    void beforeFrame(engine::World& world);
    // Draws the world as it stands and shows it; waits out the rest of the frame under a cap.
    void present(engine::World& world);
    // Draws the world as it stands into a PNG file (and shows it). Throws WindowError naming
    // the path when the file cannot be written.
    void screenshot(engine::World& world, const std::filesystem::path& path);

    engine::Vec2 drawableSize() const;
    // Unset: none. The layer must outlive the window or be unset first.
    void setLayer(WindowLayer* layer);
    // Unset: none. Told of every press, move and text the window hands to the game's widgets and
    // to the advert and calendar screens (a recording keeps them). Must outlive the window or be unset.
    void setUiObserver(ui_input::UiObserver* observer);
    // Unset: the window's own. The UI is drawn as this state has it (held, open, edited): a
    // replay's presses are not the window's. Must outlive its use or be unset.
    void showUiState(const ui_input::UiState* state);
    // The first camera draws from there instead of its own pose, until unset.
    void setViewPose(std::optional<FrameScene::ViewPose> pose);
    // The scale the 3D scene is drawn at now at that engine quality level, and whether OpenGL runs
    // on the CPU.
    float renderScale(int qualityLevel) const;
    bool softwareRenderer() const;
    const RenderStats& stats() const;
    const GpuCache& gpuCache() const;
    const std::string& audioNotice() const;
    const std::string& audioDriver() const;

private:
    struct Parts;
    void draw(engine::World& world);
    void pace();
    ScreenGeometry geometry() const;
    void syncScreen(engine::World& world);

    WindowOptions options_;
    std::unique_ptr<Parts> parts_;
};

// Plays the game in the window until the player closes it: real time, input from the player.
// Returns when the window closes.
void playInteractively(GameWindow& window, engine::World& world);

} // namespace window
