#pragma once

#include "exploration/Controls.h"
#include "platform/KeyboardInput.h"
#include "platform/MouseInput.h"

#include <span>

// One stretch of a scripted flight: `key` alone is held from its first frame on, and the mouse
// moves by `turn` in every frame of it.
struct FlightPhase {
    int frames;
    KeyboardInput::KeyCode key;
    MouseInput::MoveEvent turn;
};

// Gives the controls what `frame` of the flight made of `phases` takes; after the last phase
// the keys stay as they were and the mouse rests.
inline void PlayScript(std::span<const FlightPhase> phases, int frame, Controls& controls) {
    int start = 0;
    for (const FlightPhase& phase : phases) {
        if (frame == start) {
            for (KeyboardInput::KeyCode key :
                 {KeyboardInput::W, KeyboardInput::A, KeyboardInput::S, KeyboardInput::D}) {
                controls.OnKey({key, key == phase.key});
            }
        }
        if (frame >= start && frame < start + phase.frames) {
            controls.OnMouseMove(phase.turn);
            return;
        }
        start += phase.frames;
    }
}
