// Per-call cost of the nonlinear blocks through their dispatchers, beside the
// same formula written inline over the same record (inputs, parameters and
// outputs reached through it), as the floor a block call is compared with.
#include <benchmark/benchmark.h>

#include <cmath>

#include "block_under_test.hpp"
#include "blocks.h"
#include "fake_services.hpp"

namespace {

using orvel_test::BlockUnderTest;
using Dispatcher = void (*)(int, python_block*);
// Blocks are called directly, as a generated module's entry points call
// them (with link-time optimisation the call may then be inlined there too).

double& in(python_block* r, int i) { return *static_cast<double*>(r->u[i]); }
double& out(python_block* r, int j) { return *static_cast<double*>(r->y[j]); }

// The input alternates between two values, so that the limits, the play and
// the hysteresis are crossed every call instead of being settled.
template <Dispatcher block>
void run_block(benchmark::State& state, BlockUnderTest& b, double u0, double u1) {
  python_block* r = b.record();
  block(FLAG_INIT, r);
  bool odd = false;
  for (auto _ : state) {
    in(r, 0) = odd ? u1 : u0;
    odd = !odd;
    block(FLAG_OUTPUT, r);
    benchmark::ClobberMemory();
  }
  block(FLAG_END, r);
}
// State of an inline form lives in memory, as a block's or a generated
// module's static would: the loop must load and store it every call.
template <class T>
T& in_memory(T& v) {
  benchmark::DoNotOptimize(&v);
  return v;
}

template <class Formula>
void run_inline(benchmark::State& state, BlockUnderTest& b, double u0, double u1, Formula formula) {
  python_block* r = b.record();
  bool odd = false;
  for (auto _ : state) {
    in(r, 0) = odd ? u1 : u0;
    odd = !odd;
    formula(r);
    benchmark::ClobberMemory();
  }
}

void BM_saturation(benchmark::State& s) { BlockUnderTest b({0}, {0}, {-1, 1}); run_block<saturation>(s, b, -3, 0.5); }
void BM_saturation_inline(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {-1, 1});
  run_inline(s, b, -3, 0.5, [](python_block* r) {
    const double u = in(r, 0), lower = r->realPar[0], upper = r->realPar[1];
    out(r, 0) = u > upper ? upper : u < lower ? lower : u;
  });
}
void BM_dead_zone(benchmark::State& s) { BlockUnderTest b({0}, {0}, {-1, 1}); run_block<dead_zone>(s, b, -3, 0.5); }
void BM_dead_zone_inline(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {-1, 1});
  run_inline(s, b, -3, 0.5, [](python_block* r) {
    const double u = in(r, 0), lower = r->realPar[0], upper = r->realPar[1];
    out(r, 0) = u > upper ? u - upper : u < lower ? u - lower : u == u ? 0.0 : u;
  });
}
void BM_rate_limiter(benchmark::State& s) { BlockUnderTest b({0}, {0}, {1000, -1000, 0}); run_block<rate_limiter>(s, b, 1, -1); }
void BM_rate_limiter_inline(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {1000, -1000, 0});
  const double tsamp = get_Tsamp();
  double y_store = 0;
  double& y = in_memory(y_store);
  run_inline(s, b, 1, -1, [&](python_block* r) {
    const double up = r->realPar[0] * tsamp, down = r->realPar[1] * tsamp;
    const double change = in(r, 0) - y;
    if (change > up) y += up;
    else if (change < down) y += down;
    else if (change == change) y += change;
    out(r, 0) = y;
  });
}
void BM_relay(benchmark::State& s) { BlockUnderTest b({0}, {0}, {1, -1, 5, -5}, {0}); run_block<relay>(s, b, 2, -2); }
void BM_relay_inline(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {1, -1, 5, -5}, {0});
  bool on_store = false;
  bool& on = in_memory(on_store);
  run_inline(s, b, 2, -2, [&](python_block* r) {
    const double* p = r->realPar;
    const double u = in(r, 0);
    if (u >= p[0]) on = true;
    else if (u <= p[1]) on = false;
    out(r, 0) = on ? p[2] : p[3];
  });
}
void BM_quantizer(benchmark::State& s) { BlockUnderTest b({0}, {0}, {0.5}); run_block<quantizer>(s, b, 0.74, -1.3); }
void BM_quantizer_inline(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {0.5});
  run_inline(s, b, 0.74, -1.3, [](python_block* r) {
    const double q = r->realPar[0];
    out(r, 0) = q * std::round(in(r, 0) / q);
  });
}
void BM_backlash(benchmark::State& s) { BlockUnderTest b({0}, {0}, {1, 0}); run_block<backlash>(s, b, 2, -2); }
void BM_backlash_inline(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {1, 0});
  double y_store = 0;
  double& y = in_memory(y_store);
  run_inline(s, b, 2, -2, [&](python_block* r) {
    const double u = in(r, 0), half = r->realPar[0] / 2;
    if (u - half > y) y = u - half;
    else if (u + half < y) y = u + half;
    out(r, 0) = y;
  });
}
void BM_friction(benchmark::State& s) { BlockUnderTest b({0}, {0}, {0.5, 2}); run_block<friction>(s, b, 1.5, -0.5); }
void BM_friction_inline(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {0.5, 2});
  run_inline(s, b, 1.5, -0.5, [](python_block* r) {
    const double u = in(r, 0), coulomb = r->realPar[0];
    const double viscous = r->realPar[1];
    const double v = viscous != 0 ? viscous * u : 0.0;
    out(r, 0) = u > 0 ? coulomb + v : u < 0 ? v - coulomb : u == 0 ? 0.0 : u;
  });
}

BENCHMARK(BM_saturation);
BENCHMARK(BM_saturation_inline);
BENCHMARK(BM_dead_zone);
BENCHMARK(BM_dead_zone_inline);
BENCHMARK(BM_rate_limiter);
BENCHMARK(BM_rate_limiter_inline);
BENCHMARK(BM_relay);
BENCHMARK(BM_relay_inline);
BENCHMARK(BM_quantizer);
BENCHMARK(BM_quantizer_inline);
BENCHMARK(BM_backlash);
BENCHMARK(BM_backlash_inline);
BENCHMARK(BM_friction);
BENCHMARK(BM_friction_inline);

}  // namespace
