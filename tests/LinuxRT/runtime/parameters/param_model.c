/* A model module with a model table, laid out as the generator writes one:
 * two constants summed and recorded to "sum.csv", and a PID regulator whose
 * parameters have names, array entries and fixed state slots. Sampling
 * period 0.001 s. */
#include "blocks.h"
#include "model_table.h"

/* A block's number is the same here, in the `blocks` table, in the set() calls and in the calls of
   the block functions. */
python_block block_param_model[5];
orvel_model_ctx param_model_ctx;

static double realPar_0[] = {1.0};
static double realPar_1[] = {0.25};
/* In the order of pid_real_info: Kp, Ki, Kd, the two limits, then the three fixed slots. */
static double realPar_3[] = {1.0, 0.0, 0.0, -3.3, 3.3, 0.0, 0.0, 0.0};
static int intPar_3[] = {1, 0};
static int nx[2] = {0, 0};
/* The nodes are the wires of the model. A producer's output pointer and its consumers' input
   pointers hold the same address: Node_3 is written by the sum and read by both the regulator and
   the recorder. */
static double Node_1, Node_2, Node_3, Node_4;
static void *outptr_0[] = {&Node_1};
static void *outptr_1[] = {&Node_2};
static void *inptr_2[] = {&Node_1, &Node_2};
static void *outptr_2[] = {&Node_3};
static void *inptr_3[] = {&Node_3};
static void *outptr_3[] = {&Node_4};
static void *inptr_4[] = {&Node_3};

static const orvel_param_info value_info[] = {{"Value", 0, 1, ORVEL_PARAM_LIVE}};
static const orvel_param_info pid_real_info[] = {
    {"Kp", 0, 1, ORVEL_PARAM_LIVE},           {"Ki", 0, 1, ORVEL_PARAM_LIVE},
    {"Kd", 0, 1, ORVEL_PARAM_LIVE},           {"limits", 0, 2, ORVEL_PARAM_LIVE},
    {"limits", 1, 2, ORVEL_PARAM_LIVE},       {"error_last", 0, 1, ORVEL_PARAM_FIXED},
    {"integral_sum", 0, 1, ORVEL_PARAM_FIXED}, {"mem_out", 0, 1, ORVEL_PARAM_FIXED}};
static const orvel_param_info pid_int_info[] = {{"N", 0, 1, 0}, {"count", 0, 1, ORVEL_PARAM_FIXED}};

/* The rows point at the same parameter arrays that set() gives to the blocks, so a value written
   through the table lands in the memory the block was given. */
static const orvel_block_info blocks[] = {
    {"a", "constant", &block_param_model[0], realPar_0, 1, 0, 0, "", value_info, 0, 0, 0},
    {"b", "constant", &block_param_model[1], realPar_1, 1, 0, 0, "", value_info, 0, 0, 0},
    {"sum", "addition", &block_param_model[2], 0, 0, 0, 0, "", 0, 0, 0, 0},
    {"pid", "pid_FLOAT_function", &block_param_model[3], realPar_3, 8, intPar_3, 2, "",
     pid_real_info, pid_int_info, 0, 0},
    {"rec", "toFile", &block_param_model[4], 0, 0, 0, 0, "sum", 0, 0, 0, 0}};
/* Four signals for five blocks, as the recorder has no output. */
static const orvel_signal_info signals[] = {
    {"a", &Node_1}, {"b", &Node_2}, {"sum", &Node_3}, {"pid", &Node_4}};
const orvel_model_table param_model_table = {"param_model", 0.001, 5, blocks, 4, signals, 0, 0};

/* Stores the pointers without copying, so what they point at must live as long as the model; the
   arrays above are static for that. */
static void set(int n, int nin, int nout, void **u, void **y, double *rp, int nrp, int *ip,
                int nip, char *str) {
  python_block *b = &block_param_model[n];
  b->nin = nin;
  b->nout = nout;
  b->nx = nx;
  b->u = u;
  b->y = y;
  b->realPar = rp;
  b->realParNum = nrp;
  b->intPar = ip;
  b->intParNum = nip;
  b->str = str;
}

/* Must agree with the period in param_model_table. */
double param_model_get_tsamp(void) { return 0.001; }

void param_model_init(void) {
  set(0, 0, 1, 0, outptr_0, realPar_0, 1, 0, 0, "");
  set(1, 0, 1, 0, outptr_1, realPar_1, 1, 0, 0, "");
  set(2, 2, 1, inptr_2, outptr_2, 0, 0, 0, 0, "");
  set(3, 1, 1, inptr_3, outptr_3, realPar_3, 8, intPar_3, 2, "");
  set(4, 1, 0, inptr_4, 0, 0, 0, 0, 0, "sum");
  /* The block functions get nothing but a flag and their block, so all the wiring above has to be
     done before the first of these calls. */
  constant(FLAG_INIT, &block_param_model[0]);
  constant(FLAG_INIT, &block_param_model[1]);
  addition(FLAG_INIT, &block_param_model[2]);
  pid_FLOAT_function(FLAG_INIT, &block_param_model[3]);
  toFile(FLAG_INIT, &block_param_model[4]);
}

void param_model_isr(double t) {
  (void)t;
  /* The order follows the data: constants, then the sum, then its two readers. If a reader ran
     before the sum, it would use Node_3 from the period before. */
  constant(FLAG_OUTPUT, &block_param_model[0]);
  constant(FLAG_OUTPUT, &block_param_model[1]);
  addition(FLAG_OUTPUT, &block_param_model[2]);
  pid_FLOAT_function(FLAG_OUTPUT, &block_param_model[3]);
  toFile(FLAG_OUTPUT, &block_param_model[4]);
}

void param_model_end(void) {
  /* Each block that was initialised gets its end call, in the same order as at the start. */
  constant(FLAG_END, &block_param_model[0]);
  constant(FLAG_END, &block_param_model[1]);
  addition(FLAG_END, &block_param_model[2]);
  pid_FLOAT_function(FLAG_END, &block_param_model[3]);
  toFile(FLAG_END, &block_param_model[4]);
}
