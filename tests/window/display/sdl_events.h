#pragma once
// The player's mouse and keys as SDL events put in the window's queue, in window coordinates
// (top-left origin), as a desktop sends them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace window::testing {

inline void pushEvent(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

// SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP of the left button, or SDL_MOUSEMOTION with it held.
inline void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x, e.button.y = y;
    }
    pushEvent(e);
}

inline void pushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    pushEvent(e);
}

inline void pushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    pushEvent(e);
}

} // namespace window::testing
