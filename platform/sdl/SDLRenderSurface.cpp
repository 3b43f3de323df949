/*
 * Makes, binds and deletes the OpenGL context of an SDL window; MakeCurrent keeps an existing
 * context and creates one only when there is none.
 */
#include "platform/sdl/SDLRenderSurface.h"

#include <SDL_error.h>

#include <iostream>

SDLRenderSurface::~SDLRenderSurface() {
    if (context) {
        SDL_GL_DeleteContext(context);
    }
}

bool SDLRenderSurface::MakeCurrent() {
    if (!context) {
        context = SDL_GL_CreateContext(window);
    }
    if (context && SDL_GL_MakeCurrent(window, context) == 0) {
        return true;
    }
    std::cerr << "Error: no OpenGL context could be made (" << SDL_GetError()
              << "); the explorer runs on without drawing" << std::endl;
    if (context) {
        SDL_GL_DeleteContext(context);
        // Cleared so that a later call creates afresh and the destructor does not delete twice.
        context = nullptr;
    }
    return false;
}

void SDLRenderSurface::ReleaseCurrent() {
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    context = nullptr;
}
