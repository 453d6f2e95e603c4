// What the leak checker is not to report in this program: the trade
// library keeps one object of its own for good when it is loaded (calls of
// other threads may still be inside it), and the tests load and unload it
// once per test, each time over a data folder of its own. Once unloaded its
// frames have no names, so the allocation is known by the loader's frame
// that ran the library's load hook. On a real X display the platform's
// D-Bus connection keeps a buffer of its own until the process ends.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the leak checker calls
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:call_init\nleak:libdbus-1.so\n";
}
