// Which phases of each motor-control block compute: output always, update
// where the block has one; init and end leave everything untouched, and any
// other flag value is ignored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_under_test.hpp"
#include "motor_control_blocks.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::Dispatcher;

// update_computes says whether FLAG_UPDATE has to give the same outputs as FLAG_OUTPUT or has to
// be ignored. int_par carries the count for the two shift blocks and is empty for the rest.
struct PhaseCase {
  std::string name;
  Dispatcher block;
  std::vector<double> in;
  int nout;
  std::vector<int> int_par;
  bool update_computes;
};
// Without this, GoogleTest would print the parameter as raw bytes.
void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }
class Phases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(Phases, OnlyTheRightFlagsTouchTheBlock) {
  const auto& c = GetParam();
  BlockUnderTest idle(c.in, std::vector<double>(c.nout, -777), {}, c.int_par);
  // Both lists leave out FLAG_OUTPUT. FLAG_UPDATE is in the second one alone, for blocks with no
  // update phase; sending it to the others would overwrite the -777 outputs.
  std::initializer_list<int> ignored = {FLAG_INIT, FLAG_END, 0, 5, -1};
  std::initializer_list<int> ignored_with_update = {FLAG_INIT, FLAG_END, FLAG_UPDATE, 0, 5, -1};
  // An initializer_list does not own its elements; the copy picked here refers to arrays that live
  // as long as the two named lists above.
  orvel_test::expect_flags_ignored(c.block, idle, c.update_computes ? ignored : ignored_with_update);

  // The computing phases get blocks of their own, so their results do not depend on the flags sent
  // to idle.
  BlockUnderTest out(c.in, std::vector<double>(c.nout, -777), {}, c.int_par);
  c.block(FLAG_OUTPUT, out.record());
  bool wrote = false;
  // One output that differs from -777 is enough: this shows that the block computed, not that its
  // values are right.
  for (int j = 0; j < c.nout; ++j) wrote = wrote || out.output(j) != -777;
  EXPECT_TRUE(wrote);
  if (c.update_computes) {
    BlockUnderTest upd(c.in, std::vector<double>(c.nout, -777), {}, c.int_par);
    c.block(FLAG_UPDATE, upd.record());
    // Update is compared with the output phase instead of fixed numbers, so the table needs no
    // expected values.
    for (int j = 0; j < c.nout; ++j) EXPECT_EQ(upd.output(j), out.output(j)) << j;
  }
}

// The sine, cosine and pot blocks are listed with false, so for them FLAG_UPDATE is among the
// ignored flags.
INSTANTIATE_TEST_SUITE_P(
    Cases, Phases,
    ::testing::Values(
        PhaseCase{"clarke_FLOAT", clarke_FLOAT_function, {1, 2}, 2, {}, true},
        PhaseCase{"clarke_inv_FLOAT", clarke_inv_FLOAT_function, {1, 2}, 3, {}, true},
        PhaseCase{"park_transf_FLOAT", park_transf_FLOAT_function, {1, 2, 0.5, 0.5}, 2, {}, true},
        PhaseCase{"park_transf_inv_FLOAT", park_transf_inv_FLOAT_function, {1, 2, 0.5, 0.5}, 2,
                  {}, true},
        PhaseCase{"clarke_INT16", clarke_INT16_function, {100, 200}, 2, {}, true},
        PhaseCase{"clarke_inv_INT16", clarke_inv_INT16_function, {100, 200}, 3, {}, true},
        PhaseCase{"park_transf_INT16", park_transf_INT16_function, {100, 200, 300, 400}, 2, {},
                  true},
        PhaseCase{"park_transf_inv_INT16", park_transf_inv_INT16_function, {100, 200, 300, 400},
                  2, {}, true},
        PhaseCase{"space_vector_FLOAT", space_vector_FLOAT_function, {0.5, -0.25, -0.25}, 3, {},
                  true},
        PhaseCase{"space_vector_INT16", space_vector_INT16_function, {100, -50, -50}, 3, {},
                  true},
        PhaseCase{"onduleur", onduleur_function, {1, 0, 0}, 3, {}, true},
        PhaseCase{"sin_FLOAT", sin_FLOAT_function, {0.3}, 1, {}, false},
        PhaseCase{"cos_FLOAT", cos_FLOAT_function, {0.3}, 1, {}, false},
        PhaseCase{"sin_INT16", sin_INT16_function, {1000}, 1, {}, false},
        PhaseCase{"cos_INT16", cos_INT16_function, {1000}, 1, {}, false},
        PhaseCase{"modulo_pi", modulo_pi_function, {4}, 1, {}, true},
        PhaseCase{"shift_left", shift_left_function, {3}, 1, {2}, true},
        PhaseCase{"shift_right", shift_right_function, {64}, 1, {2}, true},
        PhaseCase{"convert_to_INT", convert_to_INT_function, {2.5}, 1, {}, true},
        PhaseCase{"convert_to_FLOAT", convert_to_FLOAT_function, {2.5}, 1, {}, true},
        PhaseCase{"pot", pot_function, {2.5}, 1, {}, false},
        PhaseCase{"theta_elec", theta_elec_function, {2.5}, 1, {}, true}),
    [](const auto& i) { return i.param.name; });

}  // namespace
