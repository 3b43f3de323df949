#pragma once

// Sanitizer builds only. The OpenGL drivers that the window system loads behind the program's
// back (Mesa's software driver among them) keep a few allocations for the life of the process
// and are unloaded when the display or the last context goes, before the leak checker runs at
// exit. A report from an unloaded library names no module, so it could only be passed over by
// a suppression of every unnamed frame. Keeping the drivers loaded lets the checker name them,
// and the suppressions name the driver and nothing broader.
//
// Marks every graphics driver mapped into the process so far as never to be unloaded. Called
// on the render thread once its context is current, when the driver is surely in. Does nothing
// in builds without the leak checker.
void KeepGraphicsDriversLoaded();
