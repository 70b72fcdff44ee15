#pragma once
// One launch of the game after another on the same options: what a player relaunching the
// game does, and what the driver's `restart` asks for.
#include "app/runtime/game_world.h"

namespace runtime {

class GameSession {
public:
    // Creates the world and loads the first scene; throws GameStartError when it cannot.
    explicit GameSession(GameOptions options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    engine::World& world() { return *world_; }
    // Shuts the running world down (the store is flushed and closed) and launches anew.
    engine::World& relaunch();
    // Flushes the store and removes everything; the session is over.
    void shutdown();

private:
    void launch();
    GameOptions options_;
    std::unique_ptr<engine::World> world_;
};

} // namespace runtime
