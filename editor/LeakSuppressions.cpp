// Fontconfig, GLib and the session bus library keep caches for the life of the process and
// never free them; they are not the program's to free, so the leak checker passes over them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libdbus-1.so\n";
}
