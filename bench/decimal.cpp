// Decimal arithmetic on the money path: parse, multiply by a rate, round to minor units.
#include <benchmark/benchmark.h>

#include "platform/decimal.h"

namespace {

void BM_AmountTimesRateToMinor(benchmark::State& state) {
  const quenvar::Decimal amount = quenvar::Decimal::parse("12345.6789");
  const quenvar::Decimal rate = quenvar::Decimal::parse("70.12345678");
  for (auto _ : state) {
    benchmark::DoNotOptimize((amount * rate).toScaledInt64(4));
  }
}
BENCHMARK(BM_AmountTimesRateToMinor);

void BM_ParseAndFormat(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(quenvar::Decimal::parse("-98765.4321").toString());
  }
}
BENCHMARK(BM_ParseAndFormat);

}  // namespace

BENCHMARK_MAIN();
