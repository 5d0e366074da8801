/* A drive model laid out as a code generator writes one: an EPOS on node 1
 * brought into position mode, a constant target position written by SDO
 * every period, and the encoder read back. The CAN device is given at build
 * time (EPOS_DEMO_CAN_DEVICE). */
#include "blocks.h"
#include "hand_written_model.h"
#include "pyblock.h"

/* Sets up four block records over static parameter arrays and sends each run phase to the blocks
   behind them. epos_demo_model_init fills the records and runs the init pass, epos_demo_model_isr
   runs one output phase per period, and epos_demo_model_end passes on what init stored in
   initialised. Init has to come first, since the other two work on the records it fills. */
python_block block_epos_demo_model[4];
orvel_model_ctx epos_demo_model_ctx;
extern orvel_platform_model_ctx epos_demo_model_pt_ctx;

static double realPar_0[] = {2000.0, 500.0};
static char *realParNames_0[] = {"P gain", "I gain"};
static int intPar_0[] = {1, -1};
static char *intParNames_0[] = {"node", "mode"};
static double realPar_1[] = {2000.0};
static char *realParNames_1[] = {"Value"};
static int intPar_2[] = {1};
static char *intParNames_2[] = {"node"};
static double realPar_3[] = {4000.0};
static char *realParNames_3[] = {"counts"};
static int intPar_3[] = {1};
static char *intParNames_3[] = {"node"};
static int nx_0[2] = {0, 0};
static int nx_1[2] = {0, 0};
static int nx_2[2] = {0, 0};
static int nx_3[2] = {0, 0};
static double Node_1 = 0.0;
static double Node_2 = 0.0;
/* outptr_1 and inptr_2 both hold the address of Node_1, and that shared address is the wire from
   the constant to the position block. */
static void *outptr_1[] = {&Node_1};
static void *inptr_2[] = {&Node_1};
static void *outptr_3[] = {&Node_2};

/* Entry i handles record i, so this order has to match the fill calls and the calls in the isr. */
static orvel_dispatcher *const dispatchers[4] = {init_epos_Mot, constant, epos_canopen_motX,
                                                 epos_canopen_enc};
static int initialised;

double epos_demo_model_get_tsamp(void) { return 0.0002; }

static void fill(python_block *b, int nin, int nout, int *nx, void **u, void **y, double *rp,
                 int rpn, char **rpnames, int *ip, int ipn, char **ipnames) {
  b->nin = nin;
  b->nout = nout;
  b->nx = nx;
  b->u = u;
  b->y = y;
  b->realPar = rp;
  b->realParNum = rpn;
  b->realParNames = rpnames;
  b->intPar = ip;
  b->intParNum = ipn;
  b->intParNames = ipnames;
  b->str = EPOS_DEMO_CAN_DEVICE;
  b->ptrPar = 0;
}

void epos_demo_model_init(void)
{
  fill(&block_epos_demo_model[0], 0, 0, nx_0, 0, 0, realPar_0, 2, realParNames_0, intPar_0, 2,
       intParNames_0);
  fill(&block_epos_demo_model[1], 0, 1, nx_1, 0, outptr_1, realPar_1, 1, realParNames_1, 0, 0, 0);
  /* Replaces the device path that fill puts into every record, so it has to come after the fill
     call. */
  block_epos_demo_model[1].str = "";
  fill(&block_epos_demo_model[2], 1, 0, nx_2, inptr_2, 0, 0, 0, 0, intPar_2, 1, intParNames_2);
  fill(&block_epos_demo_model[3], 0, 1, nx_3, 0, outptr_3, realPar_3, 1, realParNames_3, intPar_3,
       1, intParNames_3);

  initialised = orvel_test_init_pass(dispatchers, block_epos_demo_model, 4);
}

void epos_demo_model_isr(double t)
{
  (void)t;
  init_epos_Mot(FLAG_OUTPUT, &block_epos_demo_model[0]);
  /* Runs before epos_canopen_motX so that Node_1 already holds this period's target when it is
     sent. */
  constant(FLAG_OUTPUT, &block_epos_demo_model[1]);
  epos_canopen_motX(FLAG_OUTPUT, &block_epos_demo_model[2]);
  epos_canopen_enc(FLAG_OUTPUT, &block_epos_demo_model[3]);
}

void epos_demo_model_end(void)
{
  orvel_test_end_pass(dispatchers, block_epos_demo_model, initialised);
}
