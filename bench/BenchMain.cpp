// The benchmarks' main: the heap readied as the program readies it at its
// start, so that loads measure what they cost in the program, and Qt's
// runtime folder in a folder of the run's own (Qt would otherwise make
// runtime-<user> in the temporary folder and leave it there).
#include <benchmark/benchmark.h>

#include "platform/Heap.h"
#include "tests/support/TestEnv.h"

int main(int argc, char** argv) {
    PrepareHeap();
    testenv::RuntimeDir runtime;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
