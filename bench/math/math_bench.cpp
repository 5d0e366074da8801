// Per-call cost of the math blocks through their dispatchers, beside the
// same formula written inline over the same record (inputs, parameters and
// outputs reached through it), as the floor a block call is compared with.
#include <benchmark/benchmark.h>

#include <cmath>

#include "block_under_test.hpp"
#include "blocks.h"

namespace {

using orvel_test::BlockUnderTest;
using Dispatcher = void (*)(int, python_block*);
// Blocks are called directly, as a generated module's entry points call
// them (with link-time optimisation the call may then be inlined there too).

double& in(python_block* r, int i) { return *static_cast<double*>(r->u[i]); }
// Returns a reference, so an assignment to it writes straight into the signal the record points
// at. The signal must hold a double, as the cast from void* is unchecked.
double& out(python_block* r, int j) { return *static_cast<double*>(r->y[j]); }

// The dispatcher is a template argument, not a run-time pointer: each block gets its own loop with
// a direct call. Initialisation and end stay outside the timed loop.
template <Dispatcher block>
void run_block(benchmark::State& state, BlockUnderTest& b) {
  python_block* r = b.record();
  block(FLAG_INIT, r);
  for (auto _ : state) {
    block(FLAG_OUTPUT, r);
    // The inputs never change here, so without this barrier the compiler could drop repeated
    // stores or move the work out of the loop. It must assume that memory was read and changed,
    // hence store the output and load the inputs again each pass.
    benchmark::ClobberMemory();
  }
  block(FLAG_END, r);
}
// No FLAG_INIT is sent, so a formula may rely only on what the BlockUnderTest constructor put in
// the record. The barrier is the same as in run_block, which keeps the two timings comparable.
template <class Formula>
void run_inline(benchmark::State& state, BlockUnderTest& b, Formula formula) {
  python_block* r = b.record();
  for (auto _ : state) {
    formula(r);
    benchmark::ClobberMemory();
  }
}

void BM_gain_scalar(benchmark::State& s) { BlockUnderTest b({0.5}, {0}, {4}, {0, 0}); run_block<gain>(s, b); }
void BM_gain_scalar_inline(benchmark::State& s) {
  BlockUnderTest b({0.5}, {0}, {4}, {0, 0});
  // The gain is read through the record on each pass rather than written as the constant 4, so its
  // load is part of the floor. The result is 4 * 0.5 = 2.
  run_inline(s, b, [](python_block* r) { out(r, 0) = r->realPar[0] * in(r, 0); });
}
void BM_gain_3x3(benchmark::State& s) {
  BlockUnderTest b({1, 2, 3}, {0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 3});
  run_block<gain>(s, b);
}
void BM_gain_3x3_inline(benchmark::State& s) {
  BlockUnderTest b({1, 2, 3}, {0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 3});
  run_inline(s, b, [](python_block* r) {
    const double* k = r->realPar;
    // The inputs are copied to locals before the first output is written. Outputs are doubles too
    // and could alias them, so reading them in place might force a reload after each store.
    const double u0 = in(r, 0), u1 = in(r, 1), u2 = in(r, 2);
    // The matrix is stored row by row, element (i, j) at k[3 * i + j]. With the inputs 1, 2, 3 the
    // outputs are 14, 32 and 50.
    out(r, 0) = k[0] * u0 + k[1] * u1 + k[2] * u2;
    out(r, 1) = k[3] * u0 + k[4] * u1 + k[5] * u2;
    out(r, 2) = k[6] * u0 + k[7] * u1 + k[8] * u2;
  });
}
void BM_sum3(benchmark::State& s) { BlockUnderTest b({1, 2, 3}, {0}, {}, {}, "+-+"); run_block<sum>(s, b); }
void BM_sum3_inline(benchmark::State& s) {
  BlockUnderTest b({1, 2, 3}, {0}, {}, {}, "+-+");
  // The signs "+-+" are fixed in the expression, while the block is given them as text: 1 - 2 + 3
  // = 2.
  run_inline(s, b, [](python_block* r) { out(r, 0) = in(r, 0) - in(r, 1) + in(r, 2); });
}
void BM_product3(benchmark::State& s) { BlockUnderTest b({2, 3, 4}, {0}, {}, {}, "**/"); run_block<product>(s, b); }
void BM_product3_inline(benchmark::State& s) {
  BlockUnderTest b({2, 3, 4}, {0}, {}, {}, "**/");
  run_inline(s, b, [](python_block* r) { out(r, 0) = in(r, 0) * in(r, 1) / in(r, 2); });
}
void BM_abs_value(benchmark::State& s) { BlockUnderTest b({-2}, {0}); run_block<abs_value>(s, b); }
void BM_abs_value_inline(benchmark::State& s) {
  BlockUnderTest b({-2}, {0});
  run_inline(s, b, [](python_block* r) { out(r, 0) = std::fabs(in(r, 0)); });
}
void BM_sign(benchmark::State& s) { BlockUnderTest b({-2}, {0}); run_block<sign>(s, b); }
void BM_sign_inline(benchmark::State& s) {
  BlockUnderTest b({-2}, {0});
  run_inline(s, b, [](python_block* r) {
    const double u = in(r, 0);
    // The last branch is reached only by NaN, for which all three comparisons are false, so NaN is
    // passed on instead of becoming 0.
    out(r, 0) = u > 0 ? 1.0 : u < 0 ? -1.0 : u == 0 ? 0.0 : u;
  });
}
void BM_minmax3(benchmark::State& s) { BlockUnderTest b({3, -1, 2}, {0}, {}, {}, "max"); run_block<minmax>(s, b); }
void BM_minmax3_inline(benchmark::State& s) {
  BlockUnderTest b({3, -1, 2}, {0}, {}, {}, "max");
  run_inline(s, b, [](python_block* r) {
    double y = in(r, 0);
    for (int i = 1; i < 3; ++i) {
      const double u = in(r, i);
      // u != u holds only for NaN, which is then taken as the result. It stays there, because no
      // later number compares greater than NaN. With 3, -1, 2 the first value is kept and y is not
      // replaced.
      if (u > y || u != u) y = u;
    }
    out(r, 0) = y;
  });
}
void BM_math_sqrt(benchmark::State& s) { BlockUnderTest b({2}, {0}, {}, {}, "sqrt"); run_block<math_function>(s, b); }
void BM_math_sqrt_inline(benchmark::State& s) {
  // No function name is given: the inline form calls std::sqrt directly, while the block's record
  // carries the name as text.
  BlockUnderTest b({2}, {0});
  run_inline(s, b, [](python_block* r) { out(r, 0) = std::sqrt(in(r, 0)); });
}
void BM_math_hypot(benchmark::State& s) { BlockUnderTest b({3, 4}, {0}, {}, {}, "hypot"); run_block<math_function>(s, b); }
void BM_math_hypot_inline(benchmark::State& s) {
  BlockUnderTest b({3, 4}, {0});
  // std::hypot rather than a square root of squares, so that the floor includes the library's
  // protection against intermediate overflow. Inputs 3 and 4 give 5.
  run_inline(s, b, [](python_block* r) { out(r, 0) = std::hypot(in(r, 0), in(r, 1)); });
}
void BM_trig_sin(benchmark::State& s) { BlockUnderTest b({0.7}, {0}, {}, {}, "sin"); run_block<trig_function>(s, b); }
void BM_trig_sin_inline(benchmark::State& s) {
  BlockUnderTest b({0.7}, {0});
  run_inline(s, b, [](python_block* r) { out(r, 0) = std::sin(in(r, 0)); });
}
void BM_trig_atan2(benchmark::State& s) { BlockUnderTest b({1, 2}, {0}, {}, {}, "atan2"); run_block<trig_function>(s, b); }
void BM_trig_atan2_inline(benchmark::State& s) {
  BlockUnderTest b({1, 2}, {0});
  // The order of the inputs matters: input 0 is the ordinate and input 1 the abscissa, so this is
  // the angle of the point (2, 1), about 0.464 rad.
  run_inline(s, b, [](python_block* r) { out(r, 0) = std::atan2(in(r, 0), in(r, 1)); });
}
void BM_polynomial3(benchmark::State& s) { BlockUnderTest b({0.5}, {0}, {1, -2, 3, -4}); run_block<polynomial>(s, b); }
void BM_polynomial3_inline(benchmark::State& s) {
  BlockUnderTest b({0.5}, {0}, {1, -2, 3, -4});
  run_inline(s, b, [](python_block* r) {
    const double* p = r->realPar;
    const double u = in(r, 0);
    // Horner's scheme with the highest power first, three multiplications for a cubic. At u = 0.5
    // the steps give -1.5, 2.25 and finally -2.875.
    out(r, 0) = ((p[0] * u + p[1]) * u + p[2]) * u + p[3];
  });
}

// Each block is registered just before its inline form, so the two timings to compare stand on
// adjacent rows of the report.
BENCHMARK(BM_gain_scalar);
BENCHMARK(BM_gain_scalar_inline);
BENCHMARK(BM_gain_3x3);
BENCHMARK(BM_gain_3x3_inline);
BENCHMARK(BM_sum3);
BENCHMARK(BM_sum3_inline);
BENCHMARK(BM_product3);
BENCHMARK(BM_product3_inline);
BENCHMARK(BM_abs_value);
BENCHMARK(BM_abs_value_inline);
BENCHMARK(BM_sign);
BENCHMARK(BM_sign_inline);
BENCHMARK(BM_minmax3);
BENCHMARK(BM_minmax3_inline);
BENCHMARK(BM_math_sqrt);
BENCHMARK(BM_math_sqrt_inline);
BENCHMARK(BM_math_hypot);
BENCHMARK(BM_math_hypot_inline);
BENCHMARK(BM_trig_sin);
BENCHMARK(BM_trig_sin_inline);
BENCHMARK(BM_trig_atan2);
BENCHMARK(BM_trig_atan2_inline);
BENCHMARK(BM_polynomial3);
BENCHMARK(BM_polynomial3_inline);

}  // namespace
