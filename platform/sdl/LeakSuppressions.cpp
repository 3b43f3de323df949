// SDL keeps a few tables for the life of the process even after SDL_Quit, and the session
// bus library keeps its connection cache; neither is the program's to free, so the leak
// checker is told to pass over them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2-2.0.so\n"
           "leak:libdbus-1.so\n";
}
