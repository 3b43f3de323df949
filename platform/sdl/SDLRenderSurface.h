#pragma once

#include "rendering/RenderSurface.h"

#include <SDL_video.h>

// An OpenGL context on an SDL window, made by the render thread that uses it: SDL makes a new
// context current on the thread that creates it.
class SDLRenderSurface : public RenderSurface {
public:
    explicit SDLRenderSurface(SDL_Window* window) : window(window) {}
    ~SDLRenderSurface() override;
    SDLRenderSurface(const SDLRenderSurface&) = delete;
    SDLRenderSurface& operator=(const SDLRenderSurface&) = delete;

    // Creates the context and makes it current; reports on standard error when it cannot.
    bool MakeCurrent() override;
    // Makes no context current and deletes the context.
    void ReleaseCurrent() override;
    void Present() override { SDL_GL_SwapWindow(window); }
    // Some drivers refuse a swap interval; frames are then simply not paced.
    bool SetSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }

private:
    SDL_Window* window;
    SDL_GLContext context = nullptr;
};
