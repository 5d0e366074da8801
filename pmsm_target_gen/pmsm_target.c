/* Generated model module of the diagram pmsm_target: field-oriented speed and
 * current control of a permanent-magnet synchronous motor. 56 blocks, 63
 * signals, sampling period 0.0002 s. Written by orvel-gen from the diagram
 * file: edit the diagram, not this module. */
#include "blocks.h"
#include "model_table.h"
#include "orvel_host.h"
#include "orvel_monitor.h"
#include "orvel_laws.h"

/* Computes one control step by calling a law function per block on file-level Node_ variables, and
   also holds the same wiring as block records for the dispatchers. pmsm_target_init copies the
   records and runs the dispatchers' init, pmsm_target_isr evaluates the step without going through
   the records, and pmsm_target_end undoes as many inits as were counted. Parameter arrays are
   shared: the records, the step and the description table all use the same storage, so a changed
   gain reaches all three. Block index n ties together the suffix _n, the record, the dispatcher
   and the description row. */
python_block block_pmsm_target[56];
orvel_model_ctx pmsm_target_ctx;
extern orvel_platform_model_ctx pmsm_target_pt_ctx;

/* Each Node_ variable is one signal, written by a single block and read by the blocks whose inptr_
   array lists it. A value survives from one step to the next, and the step depends on this:
   several blocks read a signal that is assigned further down and so get the previous call's value.
   The numbers follow the signal table, not the block index: Node_15 is the output of block 42. */
static double Node_1 = 0.0;
static double Node_2 = 0.0;
static double Node_3 = 0.0;
static double Node_4 = 0.0;
static double Node_5 = 0.0;
static double Node_6 = 0.0;
static double Node_7 = 0.0;
static double Node_8 = 0.0;
static double Node_9 = 0.0;
static double Node_10 = 0.0;
static double Node_11 = 0.0;
static double Node_12 = 0.0;
static double Node_13 = 0.0;
static double Node_14 = 0.0;
static double Node_15 = 0.0;
static double Node_16 = 0.0;
static double Node_17 = 0.0;
static double Node_18 = 0.0;
static double Node_19 = 0.0;
static double Node_20 = 0.0;
static double Node_21 = 0.0;
static double Node_22 = 0.0;
static double Node_23 = 0.0;
static double Node_24 = 0.0;
static double Node_25 = 0.0;
static double Node_26 = 0.0;
static double Node_27 = 0.0;
static double Node_28 = 0.0;
static double Node_29 = 0.0;
static double Node_30 = 0.0;
static double Node_31 = 0.0;
static double Node_32 = 0.0;
static double Node_33 = 0.0;
static double Node_34 = 0.0;
static double Node_35 = 0.0;
static double Node_36 = 0.0;
static double Node_37 = 0.0;
static double Node_38 = 0.0;
static double Node_39 = 0.0;
static double Node_40 = 0.0;
static double Node_41 = 0.0;
static double Node_42 = 0.0;
static double Node_43 = 0.0;
static double Node_44 = 0.0;
static double Node_45 = 0.0;
static double Node_46 = 0.0;
static double Node_47 = 0.0;
static double Node_48 = 0.0;
static double Node_49 = 0.0;
static double Node_50 = 0.0;
static double Node_51 = 0.0;
static double Node_52 = 0.0;
static double Node_53 = 0.0;
static double Node_54 = 0.0;
static double Node_55 = 0.0;
static double Node_56 = 0.0;
static double Node_57 = 0.0;
static double Node_58 = 0.0;
static double Node_59 = 0.0;
static double Node_60 = 0.0;
static double Node_61 = 0.0;
static double Node_62 = 0.0;
static double Node_63 = 0.0;

/* block 0: constant_1 (constant) */
static double realPar_0[] = {1024.0};
/* Labels run parallel to the realPar_ array of the same suffix, so both need realParNum entries in
   the same order. */
static char *realParNames_0[] = {"Value"};
/* All 56 nx pairs are {0, 0}, yet each block has its own array, so a write through one record's nx
   pointer cannot reach another block. */
static int nx_0[2] = {0, 0};
/* The record holds the node's address, not its value, so a dispatcher writing through y and the
   step assigning Node_1 update the same double. The array length must match nout in the record. */
static void *outptr_0[] = {&Node_1};
/* block 1: constant_2 (constant) */
static double realPar_1[] = {32768.0};
static char *realParNames_1[] = {"Value"};
static int nx_1[2] = {0, 0};
static void *outptr_1[] = {&Node_2};
/* block 2: constant_3 (constant) */
static double realPar_2[] = {32768.0};
static char *realParNames_2[] = {"Value"};
static int nx_2[2] = {0, 0};
/* Node_3 has three readers: it is the input of Ia and of Ib and also the divisor of Div_5.
   Changing constant_3 therefore moves both current inputs and the scale of the speed reference
   together, unlike the other 32768 constants, which each feed one division. */
static void *outptr_2[] = {&Node_3};
/* block 3: constant_4 (constant) */
static double realPar_3[] = {32768.0};
static char *realParNames_3[] = {"Value"};
static int nx_3[2] = {0, 0};
static void *outptr_3[] = {&Node_4};
/* block 4: constant_5 (constant) */
static double realPar_4[] = {32768.0};
static char *realParNames_4[] = {"Value"};
static int nx_4[2] = {0, 0};
static void *outptr_4[] = {&Node_5};
/* block 5: constant_6 (constant) */
static double realPar_5[] = {32768.0};
static char *realParNames_5[] = {"Value"};
static int nx_5[2] = {0, 0};
static void *outptr_5[] = {&Node_6};
/* block 6: constant_7 (constant) */
static double realPar_6[] = {1024.0};
static char *realParNames_6[] = {"Value"};
static int nx_6[2] = {0, 0};
static void *outptr_6[] = {&Node_7};
/* block 7: constant_8 (constant) */
static double realPar_7[] = {0.0};
static char *realParNames_7[] = {"Value"};
static int nx_7[2] = {0, 0};
static void *outptr_7[] = {&Node_8};
/* block 8: constant_9 (constant) */
static double realPar_8[] = {1024.0};
static char *realParNames_8[] = {"Value"};
static int nx_8[2] = {0, 0};
static void *outptr_8[] = {&Node_9};
/* block 9: constant_10 (constant) */
static double realPar_9[] = {500.0};
static char *realParNames_9[] = {"Value"};
static int nx_9[2] = {0, 0};
/* Node_10 goes to pot, and from there through shift_left_2, convert_to_5 and Div_5 to Node_19, the
   reference side of the speed error. */
static void *outptr_9[] = {&Node_10};
/* block 10: constant_11 (constant) */
static double realPar_10[] = {1024.0};
static char *realParNames_10[] = {"Value"};
static int nx_10[2] = {0, 0};
static void *outptr_10[] = {&Node_11};
/* block 11: constant_12 (constant) */
static double realPar_11[] = {1024.0};
static char *realParNames_11[] = {"Value"};
static int nx_11[2] = {0, 0};
static void *outptr_11[] = {&Node_12};
/* block 12: constant_13 (constant) */
static double realPar_12[] = {1024.0};
static char *realParNames_12[] = {"Value"};
static int nx_12[2] = {0, 0};
static void *outptr_12[] = {&Node_13};
/* block 13: constant_14 (constant) */
static double realPar_13[] = {0.0};
static char *realParNames_13[] = {"Value"};
static int nx_13[2] = {0, 0};
/* This is the reference for the d axis: soustraction_2 takes Node_14 first and the measured
   Node_45 second, so 0.0 here asks pid_d to drive the d component to zero. */
static void *outptr_13[] = {&Node_14};
/* block 14: Ia (Ia_function) */
static int nx_14[2] = {0, 0};
static void *inptr_14[] = {&Node_3};
static void *outptr_14[] = {&Node_20};
/* block 15: Ib (Ib_function) */
static int nx_15[2] = {0, 0};
static void *inptr_15[] = {&Node_3};
static void *outptr_15[] = {&Node_21};
/* block 16: soustraction_1 (soustraction) */
static int nx_16[2] = {0, 0};
/* The order of the two inputs sets the sign of a subtraction: the reference Node_19 comes first
   and the feedback Node_18 second. Swapping them would turn the loop's negative feedback into
   positive feedback. The same order holds for the two current errors below. */
static void *inptr_16[] = {&Node_19, &Node_18};
static void *outptr_16[] = {&Node_25};
/* block 17: soustraction_2 (soustraction) */
static int nx_17[2] = {0, 0};
static void *inptr_17[] = {&Node_14, &Node_45};
static void *outptr_17[] = {&Node_26};
/* block 18: soustraction_3 (soustraction) */
static int nx_18[2] = {0, 0};
static void *inptr_18[] = {&Node_51, &Node_46};
static void *outptr_18[] = {&Node_27};
/* block 19: clarke (clarke_FLOAT_function) */
static int nx_19[2] = {0, 0};
/* The a current comes first, although its node number is higher: Ia travels through Node_20,
   Node_56 and Node_36 to Node_17, while Ib ends in Node_16. */
static void *inptr_19[] = {&Node_17, &Node_16};
static void *outptr_19[] = {&Node_31, &Node_32};
/* block 20: clarke_inv (clarke_inv_FLOAT_function) */
static int nx_20[2] = {0, 0};
static void *inptr_20[] = {&Node_47, &Node_48};
static void *outptr_20[] = {&Node_33, &Node_34, &Node_35};
/* block 21: convert_to_1 (convert_to_FLOAT_function) */
static int nx_21[2] = {0, 0};
/* The five conversions carry, in order, the Ia path, the Ib path, the angle, the measured speed
   and the speed reference. Each one feeds exactly one of the Div blocks, but the pairing is not by
   number: convert_to_1 goes to Div_3, and convert_to_3 goes to Div_1. */
static void *inptr_21[] = {&Node_56};
static void *outptr_21[] = {&Node_36};
/* block 22: convert_to_2 (convert_to_FLOAT_function) */
static int nx_22[2] = {0, 0};
static void *inptr_22[] = {&Node_57};
static void *outptr_22[] = {&Node_37};
/* block 23: convert_to_3 (convert_to_FLOAT_function) */
static int nx_23[2] = {0, 0};
static void *inptr_23[] = {&Node_63};
static void *outptr_23[] = {&Node_38};
/* block 24: convert_to_4 (convert_to_FLOAT_function) */
static int nx_24[2] = {0, 0};
static void *inptr_24[] = {&Node_54};
static void *outptr_24[] = {&Node_39};
/* block 25: convert_to_5 (convert_to_FLOAT_function) */
static int nx_25[2] = {0, 0};
static void *inptr_25[] = {&Node_55};
static void *outptr_25[] = {&Node_40};
/* block 26: cos (cos_FLOAT_function) */
static int nx_26[2] = {0, 0};
static void *inptr_26[] = {&Node_15};
static void *outptr_26[] = {&Node_41};
/* block 27: duty1 (duty1_function) */
static int nx_27[2] = {0, 0};
static void *inptr_27[] = {&Node_28};
static void *outptr_27[] = {&Node_42};
/* block 28: duty2 (duty2_function) */
static int nx_28[2] = {0, 0};
static void *inptr_28[] = {&Node_29};
static void *outptr_28[] = {&Node_43};
/* block 29: duty3 (duty3_function) */
static int nx_29[2] = {0, 0};
static void *inptr_29[] = {&Node_30};
static void *outptr_29[] = {&Node_44};
/* block 30: park_transf (park_transf_FLOAT_function) */
static int nx_30[2] = {0, 0};
/* The sine, Node_58, comes before the cosine, Node_41, and the inverse transform below uses the
   same order. Exchanging them in only one of the two blocks would make the rotation back no longer
   match the rotation forward. */
static void *inptr_30[] = {&Node_31, &Node_32, &Node_58, &Node_41};
static void *outptr_30[] = {&Node_45, &Node_46};
/* block 31: park_transf_inv (park_transf_inv_FLOAT_function) */
static int nx_31[2] = {0, 0};
static void *inptr_31[] = {&Node_49, &Node_50, &Node_58, &Node_41};
static void *outptr_31[] = {&Node_47, &Node_48};
/* block 32: pot (pot_function) */
static int nx_32[2] = {0, 0};
static void *inptr_32[] = {&Node_10};
static void *outptr_32[] = {&Node_52};
/* block 33: pulse (pulse_function) */
static int nx_33[2] = {0, 0};
static void *inptr_33[] = {&Node_8};
static void *outptr_33[] = {&Node_53};
/* block 34: shift_left_1 (shift_left_function) */
static int intPar_34[] = {3};
/* The record labels the shift count int0, while intInfo_34 describes the same entry to tools as n.
   Both refer to index 0 of the same array. */
static char *intParNames_34[] = {"int0"};
static int nx_34[2] = {0, 0};
static void *inptr_34[] = {&Node_62};
static void *outptr_34[] = {&Node_54};
/* block 35: shift_left_2 (shift_left_function) */
static int intPar_35[] = {3};
static char *intParNames_35[] = {"int0"};
static int nx_35[2] = {0, 0};
static void *inptr_35[] = {&Node_52};
static void *outptr_35[] = {&Node_55};
/* block 36: shift_left_3 (shift_left_function) */
static int intPar_36[] = {0};
/* A shift count of 0 leaves the scale of the current unchanged, while the speed and reference
   paths use 3. Ia and Ib have separate counts, here and in block 37, so they must be changed
   together to keep the two phase currents on one scale. */
static char *intParNames_36[] = {"int0"};
static int nx_36[2] = {0, 0};
static void *inptr_36[] = {&Node_20};
static void *outptr_36[] = {&Node_56};
/* block 37: shift_left_4 (shift_left_function) */
static int intPar_37[] = {0};
static char *intParNames_37[] = {"int0"};
static int nx_37[2] = {0, 0};
static void *inptr_37[] = {&Node_21};
static void *outptr_37[] = {&Node_57};
/* block 38: sin (sin_FLOAT_function) */
static int nx_38[2] = {0, 0};
static void *inptr_38[] = {&Node_15};
static void *outptr_38[] = {&Node_58};
/* block 39: space_vector (space_vector_FLOAT_function) */
static int nx_39[2] = {0, 0};
static void *inptr_39[] = {&Node_33, &Node_34, &Node_35};
static void *outptr_39[] = {&Node_59, &Node_60, &Node_61};
/* block 40: speed (speed_function) */
static int nx_40[2] = {0, 0};
static void *inptr_40[] = {&Node_35};
static void *outptr_40[] = {&Node_62};
/* block 41: theta_elec (theta_elec_function) */
static int nx_41[2] = {0, 0};
/* Node_35, the third output of clarke_inv, is the input of theta_elec, of speed and of
   space_vector, so a change to that signal reaches the angle, the speed feedback and the
   modulation alike. */
static void *inptr_41[] = {&Node_35};
static void *outptr_41[] = {&Node_63};
/* block 42: Div_1 (Div) */
static int nx_42[2] = {0, 0};
/* The value comes first and the divisor second. Division by 32768 turns a count into a fraction:
   16384 gives 0.5. Div_1 prepares the angle this way for the sine and cosine blocks, which both
   read Node_15. */
static void *inptr_42[] = {&Node_38, &Node_2};
static void *outptr_42[] = {&Node_15};
/* block 43: Div_2 (Div) */
static int nx_43[2] = {0, 0};
static void *inptr_43[] = {&Node_37, &Node_4};
static void *outptr_43[] = {&Node_16};
/* block 44: Div_3 (Div) */
static int nx_44[2] = {0, 0};
static void *inptr_44[] = {&Node_36, &Node_5};
static void *outptr_44[] = {&Node_17};
/* block 45: Div_4 (Div) */
static int nx_45[2] = {0, 0};
static void *inptr_45[] = {&Node_39, &Node_6};
static void *outptr_45[] = {&Node_18};
/* block 46: Div_5 (Div) */
static int nx_46[2] = {0, 0};
static void *inptr_46[] = {&Node_40, &Node_3};
static void *outptr_46[] = {&Node_19};
/* block 47: prod_1 (prod) */
static int nx_47[2] = {0, 0};
/* Each phase has its own scale constant: Node_9 for the first, Node_7 for the second and Node_1
   for the third. The offsets added next are separate too, in Node_13, Node_12 and Node_11, so a
   change of the duty range means changing all six constants. */
static void *inptr_47[] = {&Node_59, &Node_9};
static void *outptr_47[] = {&Node_22};
/* block 48: prod_2 (prod) */
static int nx_48[2] = {0, 0};
static void *inptr_48[] = {&Node_60, &Node_7};
static void *outptr_48[] = {&Node_23};
/* block 49: prod_3 (prod) */
static int nx_49[2] = {0, 0};
static void *inptr_49[] = {&Node_61, &Node_1};
static void *outptr_49[] = {&Node_24};
/* block 50: addition_1 (addition) */
static int nx_50[2] = {0, 0};
static void *inptr_50[] = {&Node_22, &Node_13};
static void *outptr_50[] = {&Node_28};
/* block 51: addition_2 (addition) */
static int nx_51[2] = {0, 0};
static void *inptr_51[] = {&Node_23, &Node_12};
static void *outptr_51[] = {&Node_29};
/* block 52: addition_3 (addition) */
static int nx_52[2] = {0, 0};
static void *inptr_52[] = {&Node_24, &Node_11};
static void *outptr_52[] = {&Node_30};
/* block 53: pid_d (pid_FLOAT_function) */
static double realPar_53[] = {1.0, 0.0, 0.0, -3.3, 3.3, 0.0, 0.0, 0.0};
/* The array mixes tuning and memory: the first five entries are the gains and output limits, the
   last three are state that must start at 0.0 and last between calls. The order must match
   realInfo_53, which names the same eight entries for tools. With the integral and derivative
   gains at 0.0, only the proportional part of this regulator is active at start. */
static char *realParNames_53[] = {"Proportional gain", "Integral gain", "Derivative gain", "Min value", "Max value", "Last Error", "Integral Sum", "mem_out"};
/* The first entry is the one intInfo_53 calls N, the second is cpt, which starts at 0 and belongs
   to the block's state. The two current regulators use N = 1, and the speed regulator uses 5. */
static int intPar_53[] = {1, 0};
static char *intParNames_53[] = {"int0", "int1"};
static int nx_53[2] = {0, 0};
static void *inptr_53[] = {&Node_26};
static void *outptr_53[] = {&Node_49};
/* block 54: pid_q (pid_FLOAT_function) */
static double realPar_54[] = {1.0, 0.0, 0.0, -3.3, 3.3, 0.0, 0.0, 0.0};
static char *realParNames_54[] = {"Proportional gain", "Integral gain", "Derivative gain", "Min value", "Max value", "Last Error", "Integral Sum", "mem_out"};
static int intPar_54[] = {1, 0};
static char *intParNames_54[] = {"int0", "int1"};
static int nx_54[2] = {0, 0};
static void *inptr_54[] = {&Node_27};
static void *outptr_54[] = {&Node_50};
/* block 55: pid_speed (pid_FLOAT_function) */
static double realPar_55[] = {0.5, 0.2, 0.0, -3.3, 3.3, 0.0, 0.0, 0.0};
static char *realParNames_55[] = {"Proportional gain", "Integral gain", "Derivative gain", "Min value", "Max value", "Last Error", "Integral Sum", "mem_out"};
/* N is 5 here against 1 in pid_d and pid_q, which sets the outer speed loop to a slower rate than
   the current loops it commands. The output, Node_51, keeps its last value in any case until the
   law is called again. */
static int intPar_55[] = {5, 0};
static char *intParNames_55[] = {"int0", "int1"};
static int nx_55[2] = {0, 0};
static void *inptr_55[] = {&Node_25};
/* Node_51 is the q-axis current reference: soustraction_3 compares it with Node_46. The limits of
   -3.3 and 3.3 in this block's parameters therefore bound the current that the speed loop may ask
   for. */
static void *outptr_55[] = {&Node_51};

double pmsm_target_get_tsamp(void)
{
  /* The same period stands in pmsm_target_table, and the two must stay equal, since a caller may
     take it from either place. It corresponds to 5000 steps per second. */
  return 0.0002;
}

/* Entry i must be the function for record i: both the init and the end pass use one index for this
   array and for the block table. A missing or swapped entry would hand a dispatcher a record with
   the wrong number of inputs or parameters. The periodic step does not use this array. */
static orvel_dispatcher *const pmsm_target_dispatchers[56] = {
  constant, constant, constant, constant, constant, constant, constant,
  constant, constant, constant, constant, constant, constant, constant,
  Ia_function, Ib_function, soustraction, soustraction, soustraction,
  clarke_FLOAT_function, clarke_inv_FLOAT_function, convert_to_FLOAT_function,
  convert_to_FLOAT_function, convert_to_FLOAT_function,
  convert_to_FLOAT_function, convert_to_FLOAT_function, cos_FLOAT_function,
  duty1_function, duty2_function, duty3_function, park_transf_FLOAT_function,
  park_transf_inv_FLOAT_function, pot_function, pulse_function,
  shift_left_function, shift_left_function, shift_left_function,
  shift_left_function, sin_FLOAT_function, space_vector_FLOAT_function,
  speed_function, theta_elec_function, Div, Div, Div, Div, Div, prod, prod,
  prod, addition, addition, addition, pid_FLOAT_function, pid_FLOAT_function,
  pid_FLOAT_function
};
/* Blocks whose init completed, which the end pass ends, last first. */
static int pmsm_target_initialised = 0;

/* The records before the init pass; pmsm_target_init copies them into the table. */
static const python_block block_pmsm_target_start[56] = {
  {.nin = 0, .nout = 1, .nx = nx_0, .u = 0, .y = outptr_0, .realPar = realPar_0, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_0, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_1, .u = 0, .y = outptr_1, .realPar = realPar_1, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_1, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_2, .u = 0, .y = outptr_2, .realPar = realPar_2, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_2, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_3, .u = 0, .y = outptr_3, .realPar = realPar_3, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_3, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_4, .u = 0, .y = outptr_4, .realPar = realPar_4, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_4, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_5, .u = 0, .y = outptr_5, .realPar = realPar_5, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_5, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_6, .u = 0, .y = outptr_6, .realPar = realPar_6, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_6, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_7, .u = 0, .y = outptr_7, .realPar = realPar_7, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_7, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_8, .u = 0, .y = outptr_8, .realPar = realPar_8, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_8, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_9, .u = 0, .y = outptr_9, .realPar = realPar_9, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_9, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_10, .u = 0, .y = outptr_10, .realPar = realPar_10, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_10, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_11, .u = 0, .y = outptr_11, .realPar = realPar_11, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_11, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_12, .u = 0, .y = outptr_12, .realPar = realPar_12, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_12, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_13, .u = 0, .y = outptr_13, .realPar = realPar_13, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_13, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_14, .u = inptr_14, .y = outptr_14, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_15, .u = inptr_15, .y = outptr_15, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_16, .u = inptr_16, .y = outptr_16, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_17, .u = inptr_17, .y = outptr_17, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_18, .u = inptr_18, .y = outptr_18, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 2, .nx = nx_19, .u = inptr_19, .y = outptr_19, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 3, .nx = nx_20, .u = inptr_20, .y = outptr_20, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_21, .u = inptr_21, .y = outptr_21, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_22, .u = inptr_22, .y = outptr_22, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_23, .u = inptr_23, .y = outptr_23, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_24, .u = inptr_24, .y = outptr_24, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_25, .u = inptr_25, .y = outptr_25, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_26, .u = inptr_26, .y = outptr_26, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_27, .u = inptr_27, .y = outptr_27, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_28, .u = inptr_28, .y = outptr_28, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_29, .u = inptr_29, .y = outptr_29, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 4, .nout = 2, .nx = nx_30, .u = inptr_30, .y = outptr_30, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 4, .nout = 2, .nx = nx_31, .u = inptr_31, .y = outptr_31, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_32, .u = inptr_32, .y = outptr_32, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_33, .u = inptr_33, .y = outptr_33, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_34, .u = inptr_34, .y = outptr_34, .realPar = 0, .realParNum = 0, .intPar = intPar_34, .intParNum = 1, .str = "", .realParNames = 0, .intParNames = intParNames_34},
  {.nin = 1, .nout = 1, .nx = nx_35, .u = inptr_35, .y = outptr_35, .realPar = 0, .realParNum = 0, .intPar = intPar_35, .intParNum = 1, .str = "", .realParNames = 0, .intParNames = intParNames_35},
  {.nin = 1, .nout = 1, .nx = nx_36, .u = inptr_36, .y = outptr_36, .realPar = 0, .realParNum = 0, .intPar = intPar_36, .intParNum = 1, .str = "", .realParNames = 0, .intParNames = intParNames_36},
  {.nin = 1, .nout = 1, .nx = nx_37, .u = inptr_37, .y = outptr_37, .realPar = 0, .realParNum = 0, .intPar = intPar_37, .intParNum = 1, .str = "", .realParNames = 0, .intParNames = intParNames_37},
  {.nin = 1, .nout = 1, .nx = nx_38, .u = inptr_38, .y = outptr_38, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 3, .nout = 3, .nx = nx_39, .u = inptr_39, .y = outptr_39, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_40, .u = inptr_40, .y = outptr_40, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_41, .u = inptr_41, .y = outptr_41, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_42, .u = inptr_42, .y = outptr_42, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_43, .u = inptr_43, .y = outptr_43, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_44, .u = inptr_44, .y = outptr_44, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_45, .u = inptr_45, .y = outptr_45, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_46, .u = inptr_46, .y = outptr_46, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_47, .u = inptr_47, .y = outptr_47, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_48, .u = inptr_48, .y = outptr_48, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_49, .u = inptr_49, .y = outptr_49, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_50, .u = inptr_50, .y = outptr_50, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_51, .u = inptr_51, .y = outptr_51, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_52, .u = inptr_52, .y = outptr_52, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_53, .u = inptr_53, .y = outptr_53, .realPar = realPar_53, .realParNum = 8, .intPar = intPar_53, .intParNum = 2, .str = "", .realParNames = realParNames_53, .intParNames = intParNames_53},
  {.nin = 1, .nout = 1, .nx = nx_54, .u = inptr_54, .y = outptr_54, .realPar = realPar_54, .realParNum = 8, .intPar = intPar_54, .intParNum = 2, .str = "", .realParNames = realParNames_54, .intParNames = intParNames_54},
  {.nin = 1, .nout = 1, .nx = nx_55, .u = inptr_55, .y = outptr_55, .realPar = realPar_55, .realParNum = 8, .intPar = intPar_55, .intParNum = 2, .str = "", .realParNames = realParNames_55, .intParNames = intParNames_55},
};

/* Brings the model up in two passes: first the whole table is filled, then each dispatcher gets
   FLAG_INIT in index order. It returns nothing; a caller learns of a failed start from
   orvel_host_stop_published. The copy restores the records and their pointers, not the arrays
   behind them, so tuned parameters, regulator state and node values keep their contents unless a
   dispatcher changes them. */
void pmsm_target_init(void)
{
  int i;

  /* Cleared before anything else, so that an init that stops at the first block does not leave the
     count of an earlier run for the end pass. */
  pmsm_target_initialised = 0;
  /* The full table is in place before the first dispatcher runs, so every record is valid even
     when the second loop stops early. Copying from a const original also discards whatever
     dispatchers changed in the records during an earlier run. */
  for (i = 0; i < 56; i++) block_pmsm_target[i] = block_pmsm_target_start[i];
  for (i = 0; i < 56; i++) {
    pmsm_target_dispatchers[i](FLAG_INIT, &block_pmsm_target[i]);
    /* The test stands before the count is raised, so the block during whose init the stop appears
       is not counted. If it appears at i = 5, the count stays 5 and the end pass covers blocks 4
       down to 0. */
    if (orvel_host_stop_published()) return;
    /* The count is updated inside the loop, not once after it, so it is correct at the moment of
       an early return. */
    pmsm_target_initialised = i + 1;
  }
}

/* Evaluates all blocks once, in index order, rather than in the order in which data flows. A
   signal assigned above its reader is from this call, one assigned below is from the previous
   call, so moving a statement changes the delay in the loop. For example, Node_26 reaches Node_49
   in the same call, Node_47 one call later, Node_33 and Node_28 two calls later and Node_42 three
   calls later, which is 3 x 0.0002 = 0.0006 s. */
void pmsm_target_isr(double t)
{
  /* Constants are read from their parameter arrays on each call instead of once at start. Their
     entries are marked ORVEL_PARAM_LIVE, and a new value written there takes effect at the next
     step. */
  Node_1 = orvel_law_constant(realPar_0[0]);
  Node_2 = orvel_law_constant(realPar_1[0]);
  Node_3 = orvel_law_constant(realPar_2[0]);
  Node_4 = orvel_law_constant(realPar_3[0]);
  Node_5 = orvel_law_constant(realPar_4[0]);
  Node_6 = orvel_law_constant(realPar_5[0]);
  Node_7 = orvel_law_constant(realPar_6[0]);
  Node_8 = orvel_law_constant(realPar_7[0]);
  Node_9 = orvel_law_constant(realPar_8[0]);
  Node_10 = orvel_law_constant(realPar_9[0]);
  Node_11 = orvel_law_constant(realPar_10[0]);
  Node_12 = orvel_law_constant(realPar_11[0]);
  Node_13 = orvel_law_constant(realPar_12[0]);
  Node_14 = orvel_law_constant(realPar_13[0]);
  /* Ia and Ib pass on their input node here, so both currents come from constant_3 in this step.
     The argument must stay the node listed in inptr_14 and inptr_15. */
  Node_20 = orvel_law_identity(Node_3);
  Node_21 = orvel_law_identity(Node_3);
  /* Node_19 and Node_18 are assigned by the divisions further down, so this error uses the
     reference and speed of the previous call. In the very first call both still hold their
     starting values. */
  Node_25 = orvel_law_soustraction(Node_19, Node_18);
  /* The reference is 0.0, so the error is the measured component with its sign reversed: a Node_45
     of 0.25 gives -0.25. */
  Node_26 = orvel_law_soustraction(Node_14, Node_45);
  /* This joins the two loops: the speed regulator's output is the reference for the q current.
     Both operands were written in the previous call. */
  Node_27 = orvel_law_soustraction(Node_51, Node_46);
  {
    double v[2];

    /* Laws with several results fill a local array, which is then copied to the nodes. The order
       of the copies must follow outptr_19, because the signal table names the nodes by output
       position. */
    orvel_law_clarke(Node_17, Node_16, v);
    Node_31 = v[0];
    Node_32 = v[1];
  }
  {
    double v[3];

    /* The inputs are the inverse Park results of the previous call, since that block stands lower
       down. The three results are used in this same call by the space vector, speed and angle
       statements. */
    orvel_law_inverse_clarke(Node_47, Node_48, v);
    Node_33 = v[0];
    Node_34 = v[1];
    Node_35 = v[2];
  }
  /* These five statements stand above the shifts and the angle block that produce their inputs, so
     each measured or reference value enters the divisions one call after it was formed. */
  Node_36 = orvel_law_identity(Node_56);
  Node_37 = orvel_law_identity(Node_57);
  Node_38 = orvel_law_identity(Node_63);
  Node_39 = orvel_law_identity(Node_54);
  Node_40 = orvel_law_identity(Node_55);
  Node_41 = orvel_law_cos_turn(Node_15);
  /* The duties copy the sums of the previous call, because the additions come near the end of the
     step. No later statement reads them: they are the end of the control path and are visible
     through the signal table. */
  Node_42 = orvel_law_identity(Node_28);
  Node_43 = orvel_law_identity(Node_29);
  Node_44 = orvel_law_identity(Node_30);
  {
    double v[2];

    /* Node_31 and Node_32 were written by the Clarke step of this call, so the current components
       are fresh here. The results go to the error statements above, which see them at the next
       call. */
    orvel_law_park(Node_31, Node_32, Node_58, Node_41, v);
    Node_45 = v[0];
    Node_46 = v[1];
  }
  {
    double v[2];

    /* Turns the d and q regulator outputs back into the fixed frame. Node_49 and Node_50 come from
       the previous call, as the regulators run at the end of the step. */
    orvel_law_inverse_park(Node_49, Node_50, Node_58, Node_41, v);
    Node_47 = v[0];
    Node_48 = v[1];
  }
  Node_52 = orvel_law_identity(Node_10);
  Node_53 = orvel_law_identity(Node_8);
  Node_54 = orvel_law_shift_left(Node_62, intPar_34[0]);
  /* With the count of 3, a left shift multiplies by 8: pot's 500 becomes 4000, and Div_5 makes
     about 0.122 of it. The feedback in Node_54 uses the same count and an equal divisor, so the
     two sides of the speed error share one scale; changing only one side would falsify the
     comparison. */
  Node_55 = orvel_law_shift_left(Node_52, intPar_35[0]);
  Node_56 = orvel_law_shift_left(Node_20, intPar_36[0]);
  Node_57 = orvel_law_shift_left(Node_21, intPar_37[0]);
  Node_58 = orvel_law_sin_turn(Node_15);
  {
    double v[3];

    /* All three inputs were written earlier in this call, and the products and sums that follow
       use the results at once, so scaling the modulation adds no further delay up to Node_28,
       Node_29 and Node_30. */
    orvel_law_space_vector(Node_33, Node_34, Node_35, v);
    Node_59 = v[0];
    Node_60 = v[1];
    Node_61 = v[2];
  }
  Node_62 = orvel_law_identity(Node_35);
  Node_63 = orvel_law_identity(Node_35);
  /* The division law takes the address of its result instead of returning it, so the target node
     is the last argument. The divisors are nodes fed by live constants, not literals, so whoever
     tunes them must keep them different from zero. */
  orvel_law_div(Node_38, Node_2, &Node_15);
  orvel_law_div(Node_37, Node_4, &Node_16);
  orvel_law_div(Node_36, Node_5, &Node_17);
  orvel_law_div(Node_39, Node_6, &Node_18);
  orvel_law_div(Node_40, Node_3, &Node_19);
  /* The product law takes its operands as an array of addresses together with their number, so the
     2 must match the length of the list. The compound literal lives until the function returns,
     which covers the call. */
  orvel_law_prod(2, (void *const[]){&Node_59, &Node_9}, &Node_22);
  orvel_law_prod(2, (void *const[]){&Node_60, &Node_7}, &Node_23);
  orvel_law_prod(2, (void *const[]){&Node_61, &Node_1}, &Node_24);
  /* Together with the product this maps a modulation value m to 1024 x m + 1024 with the constants
     as set: 0 gives 1024, 0.5 gives 1536 and -1 gives 0. */
  Node_28 = orvel_law_addition(Node_22, Node_13);
  Node_29 = orvel_law_addition(Node_23, Node_12);
  Node_30 = orvel_law_addition(Node_24, Node_11);
  /* The parameter arrays are passed by address because the regulator's memory lives in them, next
     to its gains. Each regulator therefore needs its own pair of arrays; two sharing one pair
     would mix their error history. Node_26 was computed earlier in this call, so the output
     answers the current error. */
  Node_49 = orvel_law_pid_float_decimated(Node_26, realPar_53, intPar_53);
  Node_50 = orvel_law_pid_float_decimated(Node_27, realPar_54, intPar_54);
  /* The speed regulator runs after pid_q, and its output is first used by soustraction_3 in the
     next call, so a new current reference reaches pid_q one step later. */
  Node_51 = orvel_law_pid_float_decimated(Node_25, realPar_55, intPar_55);
  /* Sampling comes last, when every node has its value for this step; placed earlier, it would see
     a mixture of two steps. The time t is used only here, so the control result does not depend on
     it. */
  orvel_monitor_sample(t);
}

/* Sends FLAG_END to the blocks that completed their init, in reverse order, so that a block is
   ended before those initialised ahead of it. After a complete init it runs from block 55 down to
   0, and with a count of 0 it calls nothing. */
void pmsm_target_end(void)
{
  int i = pmsm_target_initialised;

  /* The count is cleared before the loop, while i keeps the old number. A second call then finds 0
     and does not end the same blocks again. */
  pmsm_target_initialised = 0;
  while (i-- > 0) pmsm_target_dispatchers[i](FLAG_END, &block_pmsm_target[i]);
}

/* The model described for the runtime and tools: blocks with their
 * parameter arrays and the catalogue's names of every entry, signals with
 * their variables. */
static const orvel_param_info realInfo_0[] = {{"Value", 0, 1, ORVEL_PARAM_LIVE}};
/* One description serves the four shift blocks, because they differ only in the value held in
   their own intPar_ arrays. */
static const orvel_param_info intInfo_34[] = {{"n", 0, 1, ORVEL_PARAM_LIVE}};
/* The order must follow realPar_53, realPar_54 and realPar_55, which all use this description.
   Gains and limits are marked live, while the three state entries are marked fixed, since the
   regulator itself carries them from call to call. */
static const orvel_param_info realInfo_53[] = {{"Kp", 0, 1, ORVEL_PARAM_LIVE}, {"Ki", 0, 1, ORVEL_PARAM_LIVE}, {"Kd", 0, 1, ORVEL_PARAM_LIVE}, {"min", 0, 1, ORVEL_PARAM_LIVE}, {"max", 0, 1, ORVEL_PARAM_LIVE}, {"error_last", 0, 1, ORVEL_PARAM_FIXED}, {"integral_sum", 0, 1, ORVEL_PARAM_FIXED}, {"mem_out", 0, 1, ORVEL_PARAM_FIXED}};
/* N carries neither the live nor the fixed flag, in contrast to the gains, and cpt is fixed like
   the other state entries. */
static const orvel_param_info intInfo_53[] = {{"N", 0, 1, 0}, {"cpt", 0, 1, ORVEL_PARAM_FIXED}};
/* Rows stand in block order, and each points to the live record and to the parameter arrays that
   the step reads, so a tool working through this table acts on the running values, not on copies.
   Blocks without parameters have null pointers with counts of 0. A count must agree with the
   record's realParNum or intParNum. */
static const orvel_block_info pmsm_target_blocks[] = {
  {"constant_1", "constant", &block_pmsm_target[0], realPar_0, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_2", "constant", &block_pmsm_target[1], realPar_1, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_3", "constant", &block_pmsm_target[2], realPar_2, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_4", "constant", &block_pmsm_target[3], realPar_3, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_5", "constant", &block_pmsm_target[4], realPar_4, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_6", "constant", &block_pmsm_target[5], realPar_5, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_7", "constant", &block_pmsm_target[6], realPar_6, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_8", "constant", &block_pmsm_target[7], realPar_7, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_9", "constant", &block_pmsm_target[8], realPar_8, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_10", "constant", &block_pmsm_target[9], realPar_9, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_11", "constant", &block_pmsm_target[10], realPar_10, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_12", "constant", &block_pmsm_target[11], realPar_11, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_13", "constant", &block_pmsm_target[12], realPar_12, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_14", "constant", &block_pmsm_target[13], realPar_13, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"Ia", "Ia_function", &block_pmsm_target[14], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Ib", "Ib_function", &block_pmsm_target[15], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"soustraction_1", "soustraction", &block_pmsm_target[16], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"soustraction_2", "soustraction", &block_pmsm_target[17], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"soustraction_3", "soustraction", &block_pmsm_target[18], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"clarke", "clarke_FLOAT_function", &block_pmsm_target[19], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"clarke_inv", "clarke_inv_FLOAT_function", &block_pmsm_target[20], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"convert_to_1", "convert_to_FLOAT_function", &block_pmsm_target[21], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"convert_to_2", "convert_to_FLOAT_function", &block_pmsm_target[22], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"convert_to_3", "convert_to_FLOAT_function", &block_pmsm_target[23], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"convert_to_4", "convert_to_FLOAT_function", &block_pmsm_target[24], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"convert_to_5", "convert_to_FLOAT_function", &block_pmsm_target[25], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"cos", "cos_FLOAT_function", &block_pmsm_target[26], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"duty1", "duty1_function", &block_pmsm_target[27], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"duty2", "duty2_function", &block_pmsm_target[28], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"duty3", "duty3_function", &block_pmsm_target[29], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"park_transf", "park_transf_FLOAT_function", &block_pmsm_target[30], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"park_transf_inv", "park_transf_inv_FLOAT_function", &block_pmsm_target[31], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"pot", "pot_function", &block_pmsm_target[32], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"pulse", "pulse_function", &block_pmsm_target[33], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"shift_left_1", "shift_left_function", &block_pmsm_target[34], 0, 0, intPar_34, 1, "", 0, intInfo_34, 1, 0},
  {"shift_left_2", "shift_left_function", &block_pmsm_target[35], 0, 0, intPar_35, 1, "", 0, intInfo_34, 1, 0},
  {"shift_left_3", "shift_left_function", &block_pmsm_target[36], 0, 0, intPar_36, 1, "", 0, intInfo_34, 1, 0},
  {"shift_left_4", "shift_left_function", &block_pmsm_target[37], 0, 0, intPar_37, 1, "", 0, intInfo_34, 1, 0},
  {"sin", "sin_FLOAT_function", &block_pmsm_target[38], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"space_vector", "space_vector_FLOAT_function", &block_pmsm_target[39], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"speed", "speed_function", &block_pmsm_target[40], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"theta_elec", "theta_elec_function", &block_pmsm_target[41], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Div_1", "Div", &block_pmsm_target[42], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Div_2", "Div", &block_pmsm_target[43], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Div_3", "Div", &block_pmsm_target[44], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Div_4", "Div", &block_pmsm_target[45], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Div_5", "Div", &block_pmsm_target[46], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"prod_1", "prod", &block_pmsm_target[47], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"prod_2", "prod", &block_pmsm_target[48], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"prod_3", "prod", &block_pmsm_target[49], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"addition_1", "addition", &block_pmsm_target[50], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"addition_2", "addition", &block_pmsm_target[51], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"addition_3", "addition", &block_pmsm_target[52], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"pid_d", "pid_FLOAT_function", &block_pmsm_target[53], realPar_53, 8, intPar_53, 2, "", realInfo_53, intInfo_53, 1, 0},
  {"pid_q", "pid_FLOAT_function", &block_pmsm_target[54], realPar_54, 8, intPar_54, 2, "", realInfo_53, intInfo_53, 1, 0},
  {"pid_speed", "pid_FLOAT_function", &block_pmsm_target[55], realPar_55, 8, intPar_55, 2, "", realInfo_53, intInfo_53, 1, 0},
};
/* Row k, counted from 0, describes Node_(k+1), so this order differs from the block order. A block
   with one output lends the signal its own name, while one with several adds the output position:
   clarke gives clarke_1 and clarke_2. The pointers lead to the working variables, so a reader in
   the middle of a step can meet values from two calls. */
static const orvel_signal_info pmsm_target_signals[] = {
  {"constant_1", &Node_1},
  {"constant_2", &Node_2},
  {"constant_3", &Node_3},
  {"constant_4", &Node_4},
  {"constant_5", &Node_5},
  {"constant_6", &Node_6},
  {"constant_7", &Node_7},
  {"constant_8", &Node_8},
  {"constant_9", &Node_9},
  {"constant_10", &Node_10},
  {"constant_11", &Node_11},
  {"constant_12", &Node_12},
  {"constant_13", &Node_13},
  {"constant_14", &Node_14},
  {"Div_1", &Node_15},
  {"Div_2", &Node_16},
  {"Div_3", &Node_17},
  {"Div_4", &Node_18},
  {"Div_5", &Node_19},
  {"Ia", &Node_20},
  {"Ib", &Node_21},
  {"prod_1", &Node_22},
  {"prod_2", &Node_23},
  {"prod_3", &Node_24},
  {"soustraction_1", &Node_25},
  {"soustraction_2", &Node_26},
  {"soustraction_3", &Node_27},
  {"addition_1", &Node_28},
  {"addition_2", &Node_29},
  {"addition_3", &Node_30},
  {"clarke_1", &Node_31},
  {"clarke_2", &Node_32},
  {"clarke_inv_1", &Node_33},
  {"clarke_inv_2", &Node_34},
  {"clarke_inv_3", &Node_35},
  {"convert_to_1", &Node_36},
  {"convert_to_2", &Node_37},
  {"convert_to_3", &Node_38},
  {"convert_to_4", &Node_39},
  {"convert_to_5", &Node_40},
  {"cos", &Node_41},
  {"duty1", &Node_42},
  {"duty2", &Node_43},
  {"duty3", &Node_44},
  {"park_transf_1", &Node_45},
  {"park_transf_2", &Node_46},
  {"park_transf_inv_1", &Node_47},
  {"park_transf_inv_2", &Node_48},
  {"pid_d", &Node_49},
  {"pid_q", &Node_50},
  {"pid_speed", &Node_51},
  {"pot", &Node_52},
  {"pulse", &Node_53},
  {"shift_left_1", &Node_54},
  {"shift_left_2", &Node_55},
  {"shift_left_3", &Node_56},
  {"shift_left_4", &Node_57},
  {"sin", &Node_58},
  {"space_vector_1", &Node_59},
  {"space_vector_2", &Node_60},
  {"space_vector_3", &Node_61},
  {"speed", &Node_62},
  {"theta_elec", &Node_63},
};
/* The only description object here with external linkage, through which the static block and
   signal arrays are reached. The counts 56 and 63 are written by hand-sized literals, and the
   arrays take their length from their rows, so a row added or removed needs its count changed as
   well. */
const orvel_model_table pmsm_target_table = {"pmsm_target", 0.0002, 56, pmsm_target_blocks, 63, pmsm_target_signals, 0, 0};
