/*
 * Owns one world at a time and builds each from the same stored options, so a reference from
 * world() is dead after relaunch().
 */
#include "app/runtime/game_session.h"

namespace runtime {

GameSession::GameSession(GameOptions options) : options_(std::move(options)) { launch(); }

GameSession::~GameSession() { shutdown(); }

void GameSession::launch() {
    world_ = createGameWorld(options_);
    // Runs before the first scene loads, so a recorder attached here misses nothing of it.
    if (options_.prepare) options_.prepare(*world_);
    const std::string first(kFirstScene);
    world_->loadSceneNow(first);
    // Success is judged by the scene's name; the world's own error text is preferred when there is
    // one.
    if (world_->sceneName() != first)
        throw GameStartError(world_->lastSceneError().empty() ? "the first scene \"" + first + "\" did not load"
                                                              : world_->lastSceneError());
}

engine::World& GameSession::relaunch() {
    shutdown();
    // The old store must be closed before the same file is opened again.
    world_.reset();
    launch();
    return *world_;
}

void GameSession::shutdown() {
    if (world_) world_->shutdown();
}

} // namespace runtime
