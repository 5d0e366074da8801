/* A model module laid out as a code generator writes one: a constant, its
 * recorder (device_rec.csv) and one device block whose device cannot be
 * had, chosen by DEVICE_FAMILY. The device block fails its start; the
 * recorder before it is ended, so the recording is complete (its header).
 * Sampling period 0.0002 s. */
#include <stdlib.h>
#include <string.h>

#include "blocks.h"
#include "hand_written_model.h"

python_block block_device_failure_model[3];

static double Node_c = 0.0, Node_y = 0.0;
static void *c_out[] = {&Node_c};
static void *rec_in[] = {&Node_c};
static void *dev_in[] = {&Node_c};
static void *dev_out[] = {&Node_y};
static double c_value[] = {1.0};
static char none[] = "";
static char rec_name[] = "device_rec";

/* One device block per family, each pointed at a device that is not there. */
struct device_case {
  const char *family;
  orvel_dispatcher *dispatch;
  int nin, nout;
  double real[2];
  int real_count;
  int ints[4];
  int int_count;
  char str[40];
};
static struct device_case cases[] = {
    {"serial", serialIn, 0, 1, {0}, 0, {0, 0}, 2, "/nonexistent/ttyUSB0"},
    {"ar2ino", ar2inoSetup, 0, 0, {0}, 0, {115200}, 1, "/nonexistent/ttyACM0"},
    {"shmem", shmemIn, 0, 1, {0}, 0, {0, 0}, 2, "/no/such/dir"},
    {"can", epos_canopen_enc, 0, 1, {4000}, 1, {1}, 1, "/nonexistent/can0"},
    {"comedi", comedi_analog_input, 0, 1, {0}, 0, {0, 0, 0}, 3, "/dev/comedi9"},
    {"tcp", TCPsocketTxRx, 1, 1, {0}, 0, {1, 0}, 2, "127.0.0.1"},
    {"udp", UDPsocketRx, 0, 1, {0}, 0, {0, 0}, 2, "192.0.2.1"},
    {"fmu", FMUinterface, 0, 0, {0.01, 0.01}, 2, {0, 0}, 2, "/nonexistent/unit.fmu"},
    {"recording", toFile, 1, 0, {0}, 0, {0}, 0, "no_such_dir/rec"},
};

static orvel_dispatcher *dispatchers[3] = {constant, toFile, 0};
static int initialised;

double device_failure_model_get_tsamp(void) { return 0.0002; }

void device_failure_model_init(void)
{
  const char *family = getenv("DEVICE_FAMILY");
  struct device_case *c = &cases[0];
  size_t k;

  for (k = 0; k < sizeof cases / sizeof cases[0]; k++)
    if (family != 0 && strcmp(family, cases[k].family) == 0) c = &cases[k];
  orvel_test_fill(&block_device_failure_model[0], 0, 0, 1, c_out, c_value, 1, 0, 0, none);
  orvel_test_fill(&block_device_failure_model[1], 1, rec_in, 0, 0, 0, 0, 0, 0, rec_name);
  orvel_test_fill(&block_device_failure_model[2], c->nin, dev_in, c->nout, dev_out, c->real,
                  c->real_count, c->ints, c->int_count, c->str);
  dispatchers[2] = c->dispatch;
  initialised =
      orvel_test_init_pass((orvel_dispatcher *const *)dispatchers, block_device_failure_model, 3);
}

void device_failure_model_isr(double t)
{
  int i;

  (void)t;
  for (i = 0; i < 3; i++) dispatchers[i](FLAG_OUTPUT, &block_device_failure_model[i]);
}

void device_failure_model_end(void)
{
  orvel_test_end_pass((orvel_dispatcher *const *)dispatchers, block_device_failure_model,
                      initialised);
}
