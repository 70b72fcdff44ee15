#include "platform/window/game_window.h"

#include "platform/window/audio_device.h"
#include "platform/window/input_bridge.h"
#include "platform/window/screenshot_file.h"
#include "platform/window/service_overlays.h"
#include "platform/ui_input/ui_interaction.h"
#include "platform/window/world_renderer.h"

#include "platform/render/content_generators.h"

#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace window {

namespace {

// The window wears the game's badge, as the desktop entry does.
void setBadgeIcon(SDL_Window* window) {
    const std::shared_ptr<engine::Texture> badge = engine::content::makeTexture("badge@64");
    if (!badge) return;
    // SDL only reads the pixels it is lent.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(badge->pixels().data()), badge->width, badge->height, 32, badge->width * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// The off-screen picture the 3D scene is drawn into when it is drawn below full resolution or
// with several samples a pixel; a multisampled picture is resolved into a plain one before it is
// shown, since only same-sized plain pictures may be scaled onto the window.
struct SceneTarget {
    GLuint framebuffer = 0, color = 0, depth = 0;
    GLuint resolved = 0, resolvedColor = 0;
    int width = 0, height = 0, samples = 0;

    void bindSized(int w, int h, int sampleCount) {
        if (w != width || h != height || sampleCount != samples) {
            release();
            glGenFramebuffers(1, &framebuffer);
            glGenRenderbuffers(1, &color);
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_DEPTH_COMPONENT24, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            if (sampleCount > 0) {
                glGenFramebuffers(1, &resolved);
                glGenRenderbuffers(1, &resolvedColor);
                glBindRenderbuffer(GL_RENDERBUFFER, resolvedColor);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
                glBindFramebuffer(GL_FRAMEBUFFER, resolved);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolvedColor);
            }
            width = w;
            height = h;
            samples = sampleCount;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    // Copies the picture onto the window's whole drawable.
    void show(int screenWidth, int screenHeight) {
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        if (samples > 0) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool sameSize = width == screenWidth && height == screenHeight;
        glBlitFramebuffer(0, 0, width, height, 0, 0, screenWidth, screenHeight, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    void release() {
        for (GLuint* f : {&framebuffer, &resolved})
            if (*f) glDeleteFramebuffers(1, f);
        for (GLuint* r : {&color, &depth, &resolvedColor})
            if (*r) glDeleteRenderbuffers(1, r);
        framebuffer = color = depth = resolved = resolvedColor = 0;
        width = height = samples = 0;
    }
};

// Needs a current context. A null name from the driver becomes an empty string, which matches none
// of the listed names, so the answer is then false.
bool isSoftwareRenderer() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software"})
        if (renderer.find(cpu) != std::string::npos) return true;
    return false;
}

// A software renderer takes and frees buffers the size of a mesh's shaded vertices on every draw
// call. glibc would hand those pages back to the kernel each time and fault them in again on the
// next draw (a third of the drawing thread's time with a street of cars); kept, they are reused.
void keepFreedMemoryForReuse() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

} // namespace

float automaticRenderScale(bool softwareRenderer, int width, int height, int qualityLevel) {
    const float lower = qualityLevel <= 0 ? 0.6f : qualityLevel == 1 ? 0.8f : 1.f;
    const double pixels = double(std::max(width, 1)) * double(std::max(height, 1));
    if (!softwareRenderer || pixels <= kSoftwareScenePixels) return lower;
    return lower * float(std::sqrt(kSoftwareScenePixels / pixels));
}

int sceneSamples(int qualityLevel, int mostSamples) { return qualityLevel >= 3 ? std::min(4, std::max(mostSamples, 0)) : 0; }

struct GameWindow::Parts {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<UiFont> font;
    std::unique_ptr<GpuCache> cache;
    std::unique_ptr<UiRenderer> uiRenderer;
    std::unique_ptr<UiBuilder> builder;
    std::unique_ptr<WorldRenderer> world;
    std::unique_ptr<InputBridge> input;
    std::unique_ptr<AudioDevice> audio;
    ui_input::UiInteraction ui;
    ServiceOverlays overlays;
    FrameScene frame;
    UiBatch uiBatch;
    std::vector<VoiceState> voices;
    std::chrono::steady_clock::time_point nextFrame = std::chrono::steady_clock::now();
    double lastGarbageCollection = 0;
    bool textInputOn = false;
    bool touched = false; // a finger has touched the screen: it is a touch screen from then on
    bool softwareRenderer = false;
    int mostSamples = 0; // the driver's limit for a multisampled picture
    SceneTarget scene;
    WindowLayer* layer = nullptr;
    const ui_input::UiState* shownUi = nullptr;
    std::optional<FrameScene::ViewPose> view;

    // Members may still be null here, because the constructor can throw half-way; hence the checks
    // on context and window.
    ~Parts() {
        // GL objects go before their context.
        scene.release();
        world.reset();
        builder.reset();
        uiRenderer.reset();
        cache.reset();
        audio.reset();
        input.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

GameWindow::GameWindow(const WindowOptions& options) : options_(options), parts_(std::make_unique<Parts>()) {
    if (options.width < 1 || options.height < 1) throw WindowError("the window needs a size of at least 1 x 1 pixels");
    // Fingers are handled as touches; SDL's mouse copies of them would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw WindowError(std::string("cannot open a window: ") + SDL_GetError());
    Parts& p = *parts_;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    p.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!p.window) throw WindowError(std::string("cannot open a window: ") + SDL_GetError());
    setBadgeIcon(p.window);
    p.context = SDL_GL_CreateContext(p.window);
    if (!p.context) throw WindowError(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    if (epoxy_gl_version() < 33) throw WindowError("OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                                                   std::to_string(epoxy_gl_version() % 10));
    SDL_GL_SetSwapInterval(options.vsync && options.fpsCap <= 0 ? 1 : 0);
    p.softwareRenderer = isSoftwareRenderer();
    if (p.softwareRenderer) keepFreedMemoryForReuse();
    glGetIntegerv(GL_MAX_SAMPLES, &p.mostSamples);
    try {
        p.font = std::make_unique<UiFont>();
        p.cache = std::make_unique<GpuCache>();
        p.uiRenderer = std::make_unique<UiRenderer>(*p.font, *p.cache);
        p.builder = std::make_unique<UiBuilder>(*p.font);
        p.world = std::make_unique<WorldRenderer>(*p.cache, *p.uiRenderer, *p.builder);
    } catch (const std::runtime_error& e) {
        throw WindowError(e.what());
    }
    // Text entry is for the UI's text inputs only, switched on while one is edited.
    SDL_StopTextInput();
    p.input = std::make_unique<InputBridge>();
    p.audio = std::make_unique<AudioDevice>();
}

// Defined here because unique_ptr needs the complete Parts type to destroy it, and the header only
// declares it.
GameWindow::~GameWindow() = default;

engine::Vec2 GameWindow::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(parts_->window, &w, &h);
    // At least 1 x 1, so sizes derived from it are never zero.
    return {float(std::max(w, 1)), float(std::max(h, 1))};
}

float GameWindow::renderScale(int qualityLevel) const {
    if (options_.renderScale > 0) return std::min(options_.renderScale, 1.0f);
    const engine::Vec2 size = drawableSize();
    return automaticRenderScale(parts_->softwareRenderer, int(size.x), int(size.y), qualityLevel);
}

bool GameWindow::softwareRenderer() const { return parts_->softwareRenderer; }

// Pairs the window's size in window units with the drawable's size in pixels; the two differ on a
// high-density display.
ScreenGeometry GameWindow::geometry() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(parts_->window, &w, &h);
    return {{float(std::max(w, 1)), float(std::max(h, 1))}, drawableSize()};
}

const RenderStats& GameWindow::stats() const { return parts_->world->stats(); }
const GpuCache& GameWindow::gpuCache() const { return *parts_->cache; }
const std::string& GameWindow::audioNotice() const { return parts_->audio->notice(); }
const std::string& GameWindow::audioDriver() const { return parts_->audio->driver(); }

// The world is told the size in pixels, not window units. SDL's desktop full-screen flag includes
// the SDL_WINDOW_FULLSCREEN bit, so this test covers both kinds.
void GameWindow::syncScreen(engine::World& world) {
    const engine::Vec2 size = drawableSize();
    engine::Services& s = world.services();
    s.screenWidth = int(size.x);
    s.screenHeight = int(size.y);
    s.fullScreen = (SDL_GetWindowFlags(parts_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void GameWindow::attach(engine::World& world) {
    Parts& p = *parts_;
    p.ui.reset();
    p.overlays.reset();
    p.world->forgetSmoke();
    syncScreen(world);
    SDL_Window* w = p.window;
    world.services().onResolutionChange = [w](int width, int height, bool full) {
        SDL_SetWindowFullscreen(w, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!full) SDL_SetWindowSize(w, width, height);
    };
    // A desktop shows no on-screen driving controls until a touch screen is used.
    world.services().touchScreen = p.touched || SDL_GetNumTouchDevices() > 0;
    if (options_.openUrls) world.services().urlOpener = [](const std::string& url) { SDL_OpenURL(url.c_str()); };
}

bool GameWindow::pollEvents(engine::World& world) {
    Parts& p = *parts_;
    const ScreenGeometry g = geometry();
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) syncScreen(world);
        else if (e.type == SDL_FINGERDOWN) p.touched = world.services().touchScreen = true;
        if (p.layer && p.layer->handle(e, drawableSize())) continue;
        // Adverts and the calendar lie over the game and take what lands on them first.
        if (p.overlays.handle(e, world, g)) continue;
        p.input->handle(e, world, p.ui, g);
    }
    // The system's text entry (and its on-screen keyboard on a phone) is up while a text input is edited.
    if (p.ui.editingText() != p.textInputOn) {
        p.textInputOn = p.ui.editingText();
        if (p.textInputOn) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
    return open;
}

void GameWindow::setLayer(WindowLayer* layer) { parts_->layer = layer; }
void GameWindow::setUiObserver(ui_input::UiObserver* observer) {
    parts_->ui.setObserver(observer);
    parts_->overlays.setObserver(observer);
}
void GameWindow::showUiState(const ui_input::UiState* state) { parts_->shownUi = state; }
void GameWindow::setViewPose(std::optional<FrameScene::ViewPose> pose) { parts_->view = pose; }

void GameWindow::beforeFrame(engine::World& world) { parts_->input->beforeFrame(world); }

void GameWindow::draw(engine::World& world) {
    Parts& p = *parts_;
    const engine::Vec2 screen = drawableSize();
    gatherFrame(world, p.frame);
    p.frame.view = p.frame.cameras.empty() ? std::nullopt : p.view;
    // Under a full-screen advert nothing of the game shows; its sound goes on.
    if (ServiceOverlays::coversScreen(world)) {
        std::vector<const engine::AudioSource*> audio = std::move(p.frame.audio);
        p.frame.clear();
        p.frame.audio = std::move(audio);
    }
    // Minimaps first: each is a picture of the world from above, drawn into its own texture.
    p.builder->mapPictures.clear();
    for (const MapItem& m : p.frame.maps)
        if (const auto* rect = m.map->object().getComponent<engine::UiRect>()) {
            const engine::Rect2D r = rect->screenRect(screen);
            const int size = std::clamp(int(std::max(r.size.x, r.size.y)), 32, 512);
            p.builder->mapPictures[m.map] = p.world->drawMap(p.frame, m, size);
        }
    p.world->releaseUnusedMaps();
    p.ui.setCaretVisible(std::fmod(world.time().unscaledTime(), 1.0) < 0.55);
    ui_input::UiState ui = p.shownUi ? *p.shownUi : p.ui.state();
    ui.caretVisible = p.ui.state().caretVisible;
    // Without a camera (a full-screen advert) there is no scene to scale: the clear is all.
    const float scale = p.frame.cameras.empty() ? 1.f : renderScale(world.services().qualityLevel);
    const int samples = p.frame.cameras.empty() ? 0 : sceneSamples(world.services().qualityLevel, p.mostSamples);
    if (scale < 1 || samples > 0) {
        // The scene's pixels are what a software renderer pays for; the UI stays sharp.
        const int w = std::max(1, int(std::lround(screen.x * scale))), h = std::max(1, int(std::lround(screen.y * scale)));
        p.scene.bindSized(w, h, samples);
        glViewport(0, 0, w, h);
        p.world->draw(p.frame, screen, world.time().time(), ui);
        p.scene.show(int(screen.x), int(screen.y));
    } else {
        p.scene.release();
    }
    glViewport(0, 0, GLsizei(screen.x), GLsizei(screen.y));
    if (scale >= 1 && samples == 0) p.world->draw(p.frame, screen, world.time().time(), ui);
    p.uiBatch.clear();
    for (const CanvasItem& c : p.frame.screenCanvases) p.builder->build(*c.canvas, screen, ui, p.uiBatch);
    p.builder->buildOverlay(screen, ui, p.uiBatch);
    p.overlays.build(world, screen, *p.builder, p.uiBatch);
    if (p.layer) p.layer->build(screen, *p.builder, p.uiBatch);
    p.uiRenderer->drawOnScreen(p.uiBatch, screen);

    VoiceMixer::collect(p.frame.audio, p.voices);
    p.audio->mixer().setVoices(p.voices);
    // Meshes and textures of assets that are gone (a scene unloaded) leave the GPU now and then.
    if (world.time().unscaledTime() - p.lastGarbageCollection > 2) {
        p.cache->releaseUnused();
        p.lastGarbageCollection = world.time().unscaledTime();
    }
}

void GameWindow::present(engine::World& world) {
    draw(world);
    SDL_GL_SwapWindow(parts_->window);
    pace();
}

// Sleeps until the deadline, then sets the next one a period later. At a cap of 50 the period is
// 20 ms: with the deadline at 40 and now at 45, the next is 60, so a small delay is caught up.
// With now at 70 it is max(40, 50) + 20 = 70, and the lost frames are not made up.
void GameWindow::pace() {
    if (options_.fpsCap <= 0) return;
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / options_.fpsCap));
    Parts& p = *parts_;
    const auto now = clock::now();
    if (p.nextFrame > now) std::this_thread::sleep_until(p.nextFrame);
    // A frame that ran long starts the count again rather than hurrying the next ones.
    p.nextFrame = std::max(p.nextFrame, now - period) + period;
}

// The pixels are read before the swap, because the back buffer's contents are undefined after it.
// No frame cap is applied here.
void GameWindow::screenshot(engine::World& world, const std::filesystem::path& path) {
    draw(world);
    const engine::Vec2 size = drawableSize();
    const int w = int(size.x), h = int(size.y);
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    SDL_GL_SwapWindow(parts_->window);
    // GL's rows start at the bottom, a PNG's at the top; and the picture is opaque.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = size_t(w) * 4;
    // With three rows, output row 0 takes input row 2, row 1 stays and row 2 takes row 0.
    for (int y = 0; y < h; ++y) std::copy_n(&pixels[size_t(h - 1 - y) * row], row, &flipped[size_t(y) * row]);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    writeScreenshotFile(path, w, h, flipped.data());
}

// Expects attach() to have been called for this world. Events come before the frame so that the
// world sees fresh input, and once the window is closed no further frame runs.
void playInteractively(GameWindow& window, engine::World& world) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    while (window.pollEvents(world)) {
        const auto now = clock::now();
        // Covers the whole previous turn, including the swap and any wait in pace(); on the first
        // turn it is close to zero.
        const double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        window.beforeFrame(world);
        world.frame(dt);
        window.present(world);
    }
}

} // namespace window
