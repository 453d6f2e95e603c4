// The benchmarks' main: the heap readied as the program readies it at its
// start, so that loads measure what they cost in the program.
#include <benchmark/benchmark.h>

#include "platform/Heap.h"

int main(int argc, char** argv) {
    PrepareHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
