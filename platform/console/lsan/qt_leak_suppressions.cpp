// Leak-checker suppressions for the programs that run Qt widgets (the console and its widget tests):
// allocations that Qt's font and platform libraries keep for the life of the process. Scoped to those
// libraries only, so leaks of our own code are still reported.

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libQt6Core.so\n"
         "leak:libQt6Gui.so\n"
         "leak:libQt6Widgets.so\n"
         "leak:libdbus-1.so\n";  // Qt's libraries, loaded with a snap-in that shows Qt pages
}
