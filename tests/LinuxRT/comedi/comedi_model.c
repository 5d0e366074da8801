/* A model module with one analog input on /dev/comedi9, laid out as a code
 * generator writes one; built into a model program with the real comedilib. */
#include "blocks.h"
#include "pyblock.h"

python_block block_comedi_model[1];
orvel_model_ctx comedi_model_ctx;
extern orvel_platform_model_ctx comedi_model_pt_ctx;

static int intPar_0[] = {0, 0, 0};
static char *intParNames_0[] = {"int0", "int1", "int2"};
static int nx_0[2] = {0, 0};
static double Node_1 = 0.0;
static void *outptr_0[] = {&Node_1};

double comedi_model_get_tsamp(void) { return 0.0002; }

void comedi_model_init(void)
{
  block_comedi_model[0].nin = 0;
  block_comedi_model[0].nout = 1;
  block_comedi_model[0].nx = nx_0;
  block_comedi_model[0].u = 0;
  block_comedi_model[0].y = outptr_0;
  block_comedi_model[0].realPar = 0;
  block_comedi_model[0].realParNum = 0;
  block_comedi_model[0].realParNames = 0;
  block_comedi_model[0].intPar = intPar_0;
  block_comedi_model[0].intParNum = 3;
  block_comedi_model[0].intParNames = intParNames_0;
  block_comedi_model[0].str = "/dev/comedi9";
  block_comedi_model[0].ptrPar = 0;

  comedi_analog_input(FLAG_INIT, &block_comedi_model[0]);
}

void comedi_model_isr(double t)
{
  (void)t;
  comedi_analog_input(FLAG_OUTPUT, &block_comedi_model[0]);
}

void comedi_model_end(void)
{
  comedi_analog_input(FLAG_END, &block_comedi_model[0]);
}
