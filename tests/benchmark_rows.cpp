// The blocks of docs/benchmark.md, how fast a run is: each row runs its block
// as the text around it says, or says why it is not run here.

#include "docs.hpp"

std::vector<Row> benchmark_rows()
{
    return {
        { "Benchmark", "docs/benchmark.md", "bash bench/run", nullptr,
            "it takes minutes and measures this machine: docs/benchmark.md gives what it printed" },
    };
}
