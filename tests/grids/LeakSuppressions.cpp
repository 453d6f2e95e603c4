// What the leak checker is not to report in this program: the live grid
// tests start the real program, which loads the trade library, and the
// library keeps one object of its own for good when it is loaded. Once
// unloaded its frames have no names, so the allocation is known by the
// loader's frame that ran the library's load hook.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the leak checker calls
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() { return "leak:call_init\n"; }
