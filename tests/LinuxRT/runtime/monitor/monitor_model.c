/* A small model module with a hand-written model table, laid out as the
 * generator writes one: a constant gain times the model time, a fan of 16
 * signals, a block that paces the periods (for tests in a browser) and a
 * recording of the product and of one fan signal.
 *
 *   gain (constant)     Value -> Node_1; intPar: mode (live), n (fixed)
 *   clock (getTimer)    T -> Node_2
 *   product (prod)      Node_1 * Node_2 -> Node_3
 *   fan (monitor_fan)   scale[2] -> Node_4 .. Node_19
 *   pace (monitor_pace) one period per MONITOR_MODEL_PACE_US microseconds
 *   rec (toFile)        "monitor_rec": Node_3, Node_7
 *   pid (pid_controller) Node_3 -> Node_20 (Kp 1, no limits)
 *   sat (saturation)    Node_20 -> Node_21, in [0, 11]
 *   rec_sat (toFile)    "monitor_sat": Node_21
 * The last three are library blocks with checks of their own, for live
 * writes the block must refuse. */
#include "model_table.h"
#include "pyblock.h"

/* Wires nine blocks by hand into one model. The static nodes are the wires: an output pointer of
   one block and an input pointer of the next name the same double. monitor_model_init has to come
   first, since it fills the block structures before each block's init pass; monitor_model_isr then
   runs one period in block order, and monitor_model_end gives each block its end pass.
   monitor_model_table describes the same parameter arrays and nodes by name, so table and blocks
   refer to the same storage. */
void constant(int flag, python_block *block);
void getTimer(int flag, python_block *block);
void prod(int flag, python_block *block);
void monitor_fan(int flag, python_block *block);
void monitor_pace(int flag, python_block *block);
void toFile(int flag, python_block *block);
void pid_controller(int flag, python_block *block);
void saturation(int flag, python_block *block);

#define NBLOCKS 9
#define NFAN 16

python_block block_monitor_model[NBLOCKS];
orvel_model_ctx monitor_model_ctx;

/* Both the block structure (through fill) and the blocks table hold the address of this array, so
   it must stay one object. */
static double realPar_0[] = {2.5};
static char *realParNames_0[] = {"Value"};
static int intPar_0[] = {3, 7};
static char *intParNames_0[] = {"mode", "n"};
/* Even outputs use the first factor, odd ones the second: fan.0 is 1.0 * 1 * clock and fan.3 is
   0.5 * 4 * clock, twice the time. */
static double realPar_3[] = {1.0, 0.5};
/* One name per array element, so a two-element parameter repeats its name. */
static char *realParNames_3[] = {"scale", "scale"};
/* Kp Ki Kd Tf lower upper Kb I0; anti_windup */
static double realPar_6[] = {1.0, 0.0, 0.0, 0.0, -1e308, 1e308, 1.0, 0.0};
static int intPar_6[] = {1};
/* Lower, then upper limit; the order must match real_info_7. */
static double realPar_7[] = {0.0, 11.0};
static int nx_0[2], nx_1[2], nx_2[2], nx_3[2], nx_4[2], nx_5[2], nx_6[2], nx_7[2], nx_8[2];

static double Node_1, Node_2, Node_3;
static double Node_fan[NFAN]; /* Node_4 .. Node_19 */
static void *outptr_0[] = {&Node_1};
static void *outptr_1[] = {&Node_2};
static void *inptr_2[] = {&Node_1, &Node_2};
static void *outptr_2[] = {&Node_3};
/* The fan takes the clock, not the product, so a live write to the gain leaves its outputs alone. */
static void *inptr_3[] = {&Node_2};
/* Holds null pointers until monitor_model_init points each entry at its element of Node_fan. */
static void *outptr_3[NFAN];
/* Node_fan[3] is Node_7, because the fan's nodes start at Node_4. These two inputs are the product
   and fan.3 columns of the recording. */
static void *inptr_5[] = {&Node_3, &Node_fan[3]};
static double Node_pid, Node_sat;
static void *inptr_6[] = {&Node_3};
static void *outptr_6[] = {&Node_pid};
static void *inptr_7[] = {&Node_pid};
static void *outptr_7[] = {&Node_sat};
static void *inptr_8[] = {&Node_sat};

/* A row gives the name, the element's index, the element count and the flags. Rows stand in the
   order of the parameter array they describe. */
static const orvel_param_info real_info_0[] = {{"Value", 0, 1, ORVEL_PARAM_LIVE}};
static const orvel_param_info int_info_0[] = {{"mode", 0, 1, ORVEL_PARAM_LIVE},
                                              {"n", 0, 1, ORVEL_PARAM_FIXED}};
/* Both rows share a name; index 0 or 1 out of 2 tells the elements apart. */
static const orvel_param_info real_info_3[] = {{"scale", 0, 2, ORVEL_PARAM_LIVE},
                                               {"scale", 1, 2, ORVEL_PARAM_LIVE}};
/* Eight rows for the eight values of realPar_6. I0 carries no flag at all, neither live nor fixed,
   and a live write to it is answered as "read at init only". */
static const orvel_param_info real_info_6[] = {
    {"Kp", 0, 1, ORVEL_PARAM_LIVE}, {"Ki", 0, 1, ORVEL_PARAM_LIVE},
    {"Kd", 0, 1, ORVEL_PARAM_LIVE}, {"Tf", 0, 1, ORVEL_PARAM_LIVE},
    {"lower", 0, 1, ORVEL_PARAM_LIVE}, {"upper", 0, 1, ORVEL_PARAM_LIVE},
    {"Kb", 0, 1, ORVEL_PARAM_LIVE}, {"I0", 0, 1, 0}};
static const orvel_param_info int_info_6[] = {{"anti_windup", 0, 1, 0}};
static const orvel_param_info real_info_7[] = {{"lower", 0, 1, ORVEL_PARAM_LIVE},
                                               {"upper", 0, 1, ORVEL_PARAM_LIVE}};

/* Row n must describe block_monitor_model[n], and its arrays and lengths must agree with the fill
   call for the same n, because nothing ties the two together. The first name is the prefix in
   parameter names such as gain.Value. */
static const orvel_block_info blocks[NBLOCKS] = {
    {"gain", "constant", &block_monitor_model[0], realPar_0, 1, intPar_0, 2, "", real_info_0, int_info_0, 0, 0},
    {"clock", "getTimer", &block_monitor_model[1], 0, 0, 0, 0, "", 0, 0, 0, 0},
    {"product", "prod", &block_monitor_model[2], 0, 0, 0, 0, "", 0, 0, 0, 0},
    {"fan", "monitor_fan", &block_monitor_model[3], realPar_3, 2, 0, 0, "", real_info_3, 0, 0, 0},
    {"pace", "monitor_pace", &block_monitor_model[4], 0, 0, 0, 0, "", 0, 0, 0, 0},
    {"rec", "toFile", &block_monitor_model[5], 0, 0, 0, 0, "monitor_rec", 0, 0, 0, 0},
    {"pid", "pid_controller", &block_monitor_model[6], realPar_6, 8, intPar_6, 1, "", real_info_6, int_info_6, 0, 0},
    {"sat", "saturation", &block_monitor_model[7], realPar_7, 2, 0, 0, "", real_info_7, 0, 0, 0},
    {"rec_sat", "toFile", &block_monitor_model[8], 0, 0, 0, 0, "monitor_sat", 0, 0, 0, 0},
};

/* A watch request names signals by number, so the order matters: 0 is gain, 3 is fan.0 and 18 is
   fan.15. The size, 3 + 16 + 2 = 21, is repeated in monitor_model_table and has to change with it. */
static orvel_signal_info signals[3 + NFAN + 2] = {
    {"gain", &Node_1}, {"clock", &Node_2}, {"product", &Node_3},
    {"fan.0", &Node_fan[0]}, {"fan.1", &Node_fan[1]}, {"fan.2", &Node_fan[2]},
    {"fan.3", &Node_fan[3]}, {"fan.4", &Node_fan[4]}, {"fan.5", &Node_fan[5]},
    {"fan.6", &Node_fan[6]}, {"fan.7", &Node_fan[7]}, {"fan.8", &Node_fan[8]},
    {"fan.9", &Node_fan[9]}, {"fan.10", &Node_fan[10]}, {"fan.11", &Node_fan[11]},
    {"fan.12", &Node_fan[12]}, {"fan.13", &Node_fan[13]}, {"fan.14", &Node_fan[14]},
    {"fan.15", &Node_fan[15]}, {"pid", &Node_pid}, {"sat", &Node_sat}};

const orvel_model_table monitor_model_table = {"monitor_model", 0.0002, NBLOCKS, blocks,
                                               3 + NFAN + 2, signals, 0, 0};

/* Must equal the sample time in the table: 0.0002 s, or 5,000 periods per second of model time. */
double monitor_model_get_tsamp(void) { return 0.0002; }

/* Stores the pointers without copying what they point at, so callers pass storage that outlives
   the run, here static arrays and string literals. Unused arrays are passed as 0 with a count of
   0. */
static void fill(int n, int nin, void **u, int nout, void **y, int *nx, double *realPar,
                 int realParNum, char **realParNames, int *intPar, int intParNum,
                 char **intParNames, char *str)
{
  python_block *b = &block_monitor_model[n];
  b->nin = nin;
  b->nout = nout;
  b->nx = nx;
  b->u = u;
  b->y = y;
  b->realPar = realPar;
  b->realParNum = realParNum;
  b->realParNames = realParNames;
  b->intPar = intPar;
  b->intParNum = intParNum;
  b->intParNames = intParNames;
  b->str = str;
  b->ptrPar = 0;
}

void monitor_model_init(void)
{
  int i;
  /* Has to be done before the fan's init pass, which already writes all 16 outputs through these
     pointers. */
  for (i = 0; i < NFAN; ++i) outptr_3[i] = &Node_fan[i];
  fill(0, 0, 0, 1, outptr_0, nx_0, realPar_0, 1, realParNames_0, intPar_0, 2, intParNames_0, "");
  fill(1, 0, 0, 1, outptr_1, nx_1, 0, 0, 0, 0, 0, 0, "");
  fill(2, 2, inptr_2, 1, outptr_2, nx_2, 0, 0, 0, 0, 0, 0, "");
  fill(3, 1, inptr_3, NFAN, outptr_3, nx_3, realPar_3, 2, realParNames_3, 0, 0, 0, "");
  fill(4, 0, 0, 0, 0, nx_4, 0, 0, 0, 0, 0, 0, "");
  fill(5, 2, inptr_5, 0, 0, nx_5, 0, 0, 0, 0, 0, 0, "monitor_rec");
  /* No name array is given here; the names of the pid's parameters stand only in real_info_6 and
     int_info_6. */
  fill(6, 1, inptr_6, 1, outptr_6, nx_6, realPar_6, 8, 0, intPar_6, 1, 0, "");
  fill(7, 1, inptr_7, 1, outptr_7, nx_7, realPar_7, 2, 0, 0, 0, 0, "");
  fill(8, 1, inptr_8, 0, 0, nx_8, 0, 0, 0, 0, 0, 0, "monitor_sat");

  /* Init runs in the order of the periods. The fan computes outputs during init too, so the clock
     that feeds it goes first. */
  constant(FLAG_INIT, &block_monitor_model[0]);
  getTimer(FLAG_INIT, &block_monitor_model[1]);
  prod(FLAG_INIT, &block_monitor_model[2]);
  monitor_fan(FLAG_INIT, &block_monitor_model[3]);
  monitor_pace(FLAG_INIT, &block_monitor_model[4]);
  toFile(FLAG_INIT, &block_monitor_model[5]);
  pid_controller(FLAG_INIT, &block_monitor_model[6]);
  saturation(FLAG_INIT, &block_monitor_model[7]);
  toFile(FLAG_INIT, &block_monitor_model[8]);
}

void monitor_model_isr(double t)
{
  (void)t;
  /* The order follows the wires: gain and clock before the product, the fan before rec, pid before
     sat, sat before rec_sat. A block moved ahead of its source would read the previous period's
     value. */
  constant(FLAG_OUTPUT, &block_monitor_model[0]);
  getTimer(FLAG_OUTPUT, &block_monitor_model[1]);
  prod(FLAG_OUTPUT, &block_monitor_model[2]);
  monitor_fan(FLAG_OUTPUT, &block_monitor_model[3]);
  /* With pacing on, this call sleeps until the period's deadline, so the recordings and the pid
     run after the wait. */
  monitor_pace(FLAG_OUTPUT, &block_monitor_model[4]);
  toFile(FLAG_OUTPUT, &block_monitor_model[5]);
  pid_controller(FLAG_OUTPUT, &block_monitor_model[6]);
  saturation(FLAG_OUTPUT, &block_monitor_model[7]);
  toFile(FLAG_OUTPUT, &block_monitor_model[8]);
  /* The pid's update pass comes after the output passes, so this period's outputs are computed and
     recorded before it. */
  pid_controller(FLAG_UPDATE, &block_monitor_model[6]);
}

void monitor_model_end(void)
{
  constant(FLAG_END, &block_monitor_model[0]);
  getTimer(FLAG_END, &block_monitor_model[1]);
  prod(FLAG_END, &block_monitor_model[2]);
  monitor_fan(FLAG_END, &block_monitor_model[3]);
  monitor_pace(FLAG_END, &block_monitor_model[4]);
  toFile(FLAG_END, &block_monitor_model[5]);
  pid_controller(FLAG_END, &block_monitor_model[6]);
  saturation(FLAG_END, &block_monitor_model[7]);
  toFile(FLAG_END, &block_monitor_model[8]);
}
