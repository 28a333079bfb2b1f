// The cost of turning a pairing code into the key, next to OpenSSL's own PBKDF2
// call with the same parameters (which copies a digest context, with an
// allocation, twice per iteration), and of cleaning a typed code.

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include "shared/Pairing.h"

namespace {

using namespace kestrow;

void PairingKey(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Pairing::key("ABCD2345"));
}
BENCHMARK(PairingKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void OpenSSLPBKDF2(benchmark::State& state) {
    const std::string code = "ABCD2345";
    PreSharedKey out{};
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(code.data(), static_cast<int>(code.size()),
                          reinterpret_cast<const unsigned char*>(Pairing::keyLabel.data()),
                          static_cast<int>(Pairing::keyLabel.size()), Pairing::keyIterations,
                          EVP_sha256(), static_cast<int>(out.size()), out.data());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(OpenSSLPBKDF2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void NormalizeTypedCode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Pairing::normalize("abcd-2345\n"));
}
BENCHMARK(NormalizeTypedCode);

void NormalizeUnicodeText(benchmark::State& state) {
    const std::string text =
        "stra\xC3\x9F"
        "e \xEF\xAC\x81 \xC3\xA9t\xC3\xA9 \xE2\x84\xAA 2345 6789";
    for (auto _ : state) benchmark::DoNotOptimize(Pairing::normalize(text));
}
BENCHMARK(NormalizeUnicodeText);

void NewCode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Pairing::newCode());
}
BENCHMARK(NewCode);

}  // namespace
