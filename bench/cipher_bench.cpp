// Throughput of the payload cipher on 4 KB texts (the size of the largest replies), in the
// console's own form: blank padding, AES-128-CBC and uppercase hexadecimal.
#include <benchmark/benchmark.h>

#include <string>

#include "protocol/aes_encrypt.h"

namespace {

void BM_Encrypt4K(benchmark::State& state) {
    CAESEncrypt cipher;
    cipher.Initialize("KavroBenchKey001");
    const std::string text(4096, 'k');
    for (auto _ : state) {
        benchmark::DoNotOptimize(cipher.Encrypt(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_Encrypt4K);

void BM_Decrypt4K(benchmark::State& state) {
    CAESEncrypt cipher;
    cipher.Initialize("KavroBenchKey001");
    const std::string hex = cipher.Encrypt(std::string(4096, 'k'));
    for (auto _ : state) {
        benchmark::DoNotOptimize(cipher.Decrypt(hex));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_Decrypt4K);

}  // namespace

BENCHMARK_MAIN();
