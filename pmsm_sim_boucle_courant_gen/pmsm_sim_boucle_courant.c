/* Generated model module of the diagram pmsm_sim_boucle_courant: current-loop
 * simulation of a permanent-magnet synchronous motor (field-oriented current
 * control, inverter, phase-current models, back-EMF, mechanics). 88 blocks,
 * 100 signals, sampling period 0.0002 s; the sub-step loop runs 10 sub-steps
 * of 2e-05 s per period. Written by orvel-gen from the diagram file: edit the
 * diagram, not this module. */
#include "blocks.h"
#include "model_table.h"
#include "orvel_host.h"
#include "orvel_monitor.h"
#include "orvel_laws.h"

/* The working records, one per block in the order the periodic pass runs them; record i belongs
   with entry i of the dispatcher table. They are zero until the init function copies the start
   records in. Each record holds pointers, not values: its inputs and outputs lead to the Node_
   variables and its parameters to the realPar_ and intPar_ arrays. That is how blocks called by
   record and laws called on plain variables work on the same data. */
python_block block_pmsm_sim_boucle_courant[88];
orvel_model_ctx pmsm_sim_boucle_courant_ctx;
extern orvel_platform_model_ctx pmsm_sim_boucle_courant_pt_ctx;

/* One static double per signal. The values outlive a period, and the results depend on it: a block
   that reads a signal written further down the pass gets what the previous period left there. In
   the first period such a read sees the 0.0 given here, unless a block's init has written the
   signal. */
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
/* The angle as sine and cosine take it. It comes from Node_73 through an offset of 1, a gain of
   16384 and a division by 32768, so it equals (Node_73 + 1) / 2: a Node_73 of 0 gives 1, then
   16384, then 0.5. */
static double Node_18 = 0.0;
/* Carries the Ib measurement, while Node_20 carries Ia: the numbering follows the Div blocks, not
   the phases. The chain is Node_39, Node_29, Node_32, Node_35, Node_94, Node_62 and then this
   variable. */
static double Node_19 = 0.0;
static double Node_20 = 0.0;
/* The speed signal on the same scale as the current reference. A shift by 3 and a division by
   32768 make one whole count of Node_99 worth 8/32768, that is 1/4096. */
static double Node_21 = 0.0;
/* The reference for the second current controller, derived from constant_13: 500 passes unchanged
   to Node_89, the shift by 3 makes it 4000, and 4000 / 32768 gives 0.1220703125. The reference of
   the first controller is Node_17, which is 0. */
static double Node_22 = 0.0;
/* Duty ratio of the first inverter leg, with Node_24 and Node_25 for the other two. The
   space-vector output is scaled by 1024, offset by 1024 and multiplied by 1/2048, so -1 ... 1 maps
   to 0 ... 1: a Node_96 of 0.7 gives 716.8, then 1740.8, then 0.85. */
static double Node_23 = 0.0;
static double Node_24 = 0.0;
static double Node_25 = 0.0;
/* Phase current scaled by -0.0015, then by 32767 in Node_31: a current of 10 gives -0.015 here and
   -491.505 there. The sign turns over in this gain, and no later gain in the measuring chain turns
   it back before the Clarke transform. */
static double Node_26 = 0.0;
static double Node_27 = 0.0;
/* Input of the first integrator: 2222.22 times Node_49. The integrators form a chain from here:
   Node_28 is integrated into Node_36, and Node_36 into Node_37. */
static double Node_28 = 0.0;
static double Node_29 = 0.0;
static double Node_30 = 0.0;
static double Node_31 = 0.0;
static double Node_32 = 0.0;
static double Node_33 = 0.0;
static double Node_34 = 0.0;
static double Node_35 = 0.0;
/* Output of the first integrator, the speed of the mechanics. It has three readers: the second
   integrator, the back-EMF products Node_77 ... Node_79, and the speed measurement that starts at
   Node_30. */
static double Node_36 = 0.0;
static double Node_37 = 0.0;
/* First phase current, with Node_39 and Node_40 for the others. Only the first two are measured
   and fed to the controller; the third is used only for the torque product Node_76. */
static double Node_38 = 0.0;
static double Node_39 = 0.0;
static double Node_40 = 0.0;
static double Node_41 = 0.0;
static double Node_42 = 0.0;
static double Node_43 = 0.0;
/* Error of the first controller: the constant 0 of Node_17 against Node_83. Node_45 is the error
   of the second one, Node_22 against Node_84. */
static double Node_44 = 0.0;
static double Node_45 = 0.0;
/* Voltage that drives the first phase model: inverter output Node_80 against back-EMF Node_77.
   Node_47 and Node_48 do the same for the other phases. The three are computed once per period and
   held while the sub-steps run. */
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
static double Node_64 = 0.0;
static double Node_65 = 0.0;
static double Node_66 = 0.0;
static double Node_67 = 0.0;
static double Node_68 = 0.0;
static double Node_69 = 0.0;
/* The back-EMF shape of the three phases (Node_70 ... Node_72), a function of the angle Node_27
   and the constant Node_4. It is used twice: times the phase currents it gives the torque parts,
   times the speed it gives the back-EMF voltages. */
static double Node_70 = 0.0;
static double Node_71 = 0.0;
static double Node_72 = 0.0;
static double Node_73 = 0.0;
static double Node_74 = 0.0;
static double Node_75 = 0.0;
static double Node_76 = 0.0;
static double Node_77 = 0.0;
static double Node_78 = 0.0;
static double Node_79 = 0.0;
static double Node_80 = 0.0;
static double Node_81 = 0.0;
static double Node_82 = 0.0;
static double Node_83 = 0.0;
static double Node_84 = 0.0;
static double Node_85 = 0.0;
static double Node_86 = 0.0;
static double Node_87 = 0.0;
static double Node_88 = 0.0;
static double Node_89 = 0.0;
static double Node_90 = 0.0;
static double Node_91 = 0.0;
static double Node_92 = 0.0;
static double Node_93 = 0.0;
static double Node_94 = 0.0;
static double Node_95 = 0.0;
static double Node_96 = 0.0;
static double Node_97 = 0.0;
static double Node_98 = 0.0;
static double Node_99 = 0.0;
static double Node_100 = 0.0;

/* block 0: constant_1 (constant) */
static double realPar_0[] = {1024.0};
/* Labels for the entries of the matching realPar_ array, in the same order, so both must have the
   same length. Blocks without real parameters have neither array, and their record holds 0 for
   both pointers. */
static char *realParNames_0[] = {"Value"};
/* State counts of the block. The first entry is 1 for the two integrators and the three css
   blocks, which are exactly the blocks the sub-step loop calls with FLAG_UPDATE, and 0 for the
   others. */
static int nx_0[2] = {0, 0};
/* Where the block's outputs go when it is called by record. The periodic function assigns Node_1
   directly instead, so this pointer and that assignment must name the same variable; the same
   holds for the other blocks whose law is written inline. */
static void *outptr_0[] = {&Node_1};
/* block 1: constant_2 (constant) */
static double realPar_1[] = {32768.0};
static char *realParNames_1[] = {"Value"};
static int nx_1[2] = {0, 0};
static void *outptr_1[] = {&Node_2};
/* block 2: constant_3 (constant) */
static double realPar_2[] = {0.001};
static char *realParNames_2[] = {"Value"};
static int nx_2[2] = {0, 0};
static void *outptr_2[] = {&Node_3};
/* block 3: constant_4 (constant) */
static double realPar_3[] = {0.030666666666666665};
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
static double realPar_6[] = {32768.0};
static char *realParNames_6[] = {"Value"};
static int nx_6[2] = {0, 0};
static void *outptr_6[] = {&Node_7};
/* block 7: constant_8 (constant) */
static double realPar_7[] = {32768.0};
static char *realParNames_7[] = {"Value"};
static int nx_7[2] = {0, 0};
static void *outptr_7[] = {&Node_8};
/* block 8: constant_9 (constant) */
static double realPar_8[] = {1.0};
static char *realParNames_8[] = {"Value"};
static int nx_8[2] = {0, 0};
static void *outptr_8[] = {&Node_9};
/* block 9: constant_10 (constant) */
static double realPar_9[] = {1024.0};
static char *realParNames_9[] = {"Value"};
static int nx_9[2] = {0, 0};
static void *outptr_9[] = {&Node_10};
/* block 10: constant_11 (constant) */
static double realPar_10[] = {0.0};
static char *realParNames_10[] = {"Value"};
static int nx_10[2] = {0, 0};
static void *outptr_10[] = {&Node_11};
/* block 11: constant_12 (constant) */
static double realPar_11[] = {1024.0};
static char *realParNames_11[] = {"Value"};
static int nx_11[2] = {0, 0};
static void *outptr_11[] = {&Node_12};
/* block 12: constant_13 (constant) */
static double realPar_12[] = {500.0};
static char *realParNames_12[] = {"Value"};
static int nx_12[2] = {0, 0};
static void *outptr_12[] = {&Node_13};
/* block 13: constant_14 (constant) */
static double realPar_13[] = {1024.0};
static char *realParNames_13[] = {"Value"};
static int nx_13[2] = {0, 0};
static void *outptr_13[] = {&Node_14};
/* block 14: constant_15 (constant) */
static double realPar_14[] = {1024.0};
static char *realParNames_14[] = {"Value"};
static int nx_14[2] = {0, 0};
static void *outptr_14[] = {&Node_15};
/* block 15: constant_16 (constant) */
static double realPar_15[] = {1024.0};
static char *realParNames_15[] = {"Value"};
static int nx_15[2] = {0, 0};
static void *outptr_15[] = {&Node_16};
/* block 16: constant_17 (constant) */
static double realPar_16[] = {0.0};
static char *realParNames_16[] = {"Value"};
static int nx_16[2] = {0, 0};
static void *outptr_16[] = {&Node_17};
/* block 17: Ia (Ia_function) */
static int nx_17[2] = {0, 0};
/* Ia takes Node_31, which block 71 writes near the end of the pass. The sample therefore enters
   the measuring chain one period after it was scaled. */
static void *inptr_17[] = {&Node_31};
static void *outptr_17[] = {&Node_34};
/* block 18: Ib (Ib_function) */
static int nx_18[2] = {0, 0};
static void *inptr_18[] = {&Node_32};
static void *outptr_18[] = {&Node_35};
/* block 19: integral_1 (integral) */
static double realPar_19[] = {0.0, 0.0};
/* Slot 0 receives the sub-step length from the periodic function. Slot 1 is labelled as the
   initial condition but is also the running state: the output law reads it on every call, so it
   holds the integrator's present value once the model runs. */
static char *realParNames_19[] = {"Internal 1", "Initial conditions"};
static int nx_19[2] = {1, 0};
static void *inptr_19[] = {&Node_28};
static void *outptr_19[] = {&Node_36};
/* block 20: integral_2 (integral) */
static double realPar_20[] = {0.0, 0.0};
static char *realParNames_20[] = {"Internal 1", "Initial conditions"};
static int nx_20[2] = {1, 0};
/* The second integrator reads the first one's output signal, not its state slot. It therefore
   works with the value computed at the start of the sub-step, whatever the first integrator's
   update has done to its own state since. */
static void *inptr_20[] = {&Node_36};
static void *outptr_20[] = {&Node_37};
/* block 21: css_1 (css) */
static double realPar_21[] = {0.0, -718.75, 100.0, 46.87499999999999, 0.0, 0.0};
static char *realParNames_21[] = {"double0", "double1", "double2", "double3", "double4", "double5"};
/* Sizes first, then offsets into realPar_21. The last five entries place A at index 1 (-718.75), B
   at 2 (100), C at 3 (46.875), D at 4 (0) and the state at 5. The periodic function uses the
   indices 3, 5 and 4 as literals, so the layout cannot change here alone. */
static int intPar_21[] = {1, 1, 1, 1, 2, 3, 4, 5};
static char *intParNames_21[] = {"int0", "int1", "int2", "int3", "int4", "int5", "int6", "int7"};
static int nx_21[2] = {1, 0};
static void *inptr_21[] = {&Node_46};
static void *outptr_21[] = {&Node_38};
/* block 22: css_2 (css) */
static double realPar_22[] = {0.0, -718.75, 100.0, 46.87499999999999, 0.0, 0.0};
/* css_2 and css_3 repeat the coefficients of css_1 in arrays of their own because the last entry
   is each phase's state; a shared array would merge the three currents into one. A change to a
   coefficient must be made in all three arrays for the phases to stay alike. */
static char *realParNames_22[] = {"double0", "double1", "double2", "double3", "double4", "double5"};
static int intPar_22[] = {1, 1, 1, 1, 2, 3, 4, 5};
static char *intParNames_22[] = {"int0", "int1", "int2", "int3", "int4", "int5", "int6", "int7"};
static int nx_22[2] = {1, 0};
static void *inptr_22[] = {&Node_47};
static void *outptr_22[] = {&Node_39};
/* block 23: css_3 (css) */
static double realPar_23[] = {0.0, -718.75, 100.0, 46.87499999999999, 0.0, 0.0};
static char *realParNames_23[] = {"double0", "double1", "double2", "double3", "double4", "double5"};
static int intPar_23[] = {1, 1, 1, 1, 2, 3, 4, 5};
static char *intParNames_23[] = {"int0", "int1", "int2", "int3", "int4", "int5", "int6", "int7"};
static int nx_23[2] = {1, 0};
static void *inptr_23[] = {&Node_48};
static void *outptr_23[] = {&Node_40};
/* block 24: soustraction_1 (soustraction) */
static int nx_24[2] = {0, 0};
/* The order of the inputs matters for a difference: the reference comes first and the measured
   value second, and the inline law gets them in the same order. */
static void *inptr_24[] = {&Node_17, &Node_83};
static void *outptr_24[] = {&Node_44};
/* block 25: soustraction_2 (soustraction) */
static int nx_25[2] = {0, 0};
static void *inptr_25[] = {&Node_22, &Node_84};
static void *outptr_25[] = {&Node_45};
/* block 26: soustraction_3 (soustraction) */
static int nx_26[2] = {0, 0};
static void *inptr_26[] = {&Node_80, &Node_77};
static void *outptr_26[] = {&Node_46};
/* block 27: soustraction_4 (soustraction) */
static int nx_27[2] = {0, 0};
static void *inptr_27[] = {&Node_81, &Node_78};
static void *outptr_27[] = {&Node_47};
/* block 28: soustraction_5 (soustraction) */
static int nx_28[2] = {0, 0};
static void *inptr_28[] = {&Node_82, &Node_79};
static void *outptr_28[] = {&Node_48};
/* block 29: soustraction_6 (soustraction) */
static int nx_29[2] = {0, 0};
static void *inptr_29[] = {&Node_54, &Node_3};
static void *outptr_29[] = {&Node_49};
/* block 30: clarke (clarke_FLOAT_function) */
static int nx_30[2] = {0, 0};
/* Node_20 stands before Node_19 because Node_20 is phase Ia and Node_19 phase Ib. Sorting the
   pointers by number would swap the phases. */
static void *inptr_30[] = {&Node_20, &Node_19};
static void *outptr_30[] = {&Node_56, &Node_57};
/* block 31: clarke_inv (clarke_inv_FLOAT_function) */
static int nx_31[2] = {0, 0};
static void *inptr_31[] = {&Node_85, &Node_86};
static void *outptr_31[] = {&Node_58, &Node_59, &Node_60};
/* block 32: convert_to_1 (convert_to_FLOAT_function) */
static int nx_32[2] = {0, 0};
static void *inptr_32[] = {&Node_93};
static void *outptr_32[] = {&Node_61};
/* block 33: convert_to_2 (convert_to_FLOAT_function) */
static int nx_33[2] = {0, 0};
static void *inptr_33[] = {&Node_94};
static void *outptr_33[] = {&Node_62};
/* block 34: convert_to_3 (convert_to_FLOAT_function) */
static int nx_34[2] = {0, 0};
static void *inptr_34[] = {&Node_100};
static void *outptr_34[] = {&Node_63};
/* block 35: convert_to_4 (convert_to_FLOAT_function) */
static int nx_35[2] = {0, 0};
static void *inptr_35[] = {&Node_91};
static void *outptr_35[] = {&Node_64};
/* block 36: convert_to_5 (convert_to_FLOAT_function) */
static int nx_36[2] = {0, 0};
static void *inptr_36[] = {&Node_92};
static void *outptr_36[] = {&Node_65};
/* block 37: cos (cos_FLOAT_function) */
static int nx_37[2] = {0, 0};
static void *inptr_37[] = {&Node_18};
static void *outptr_37[] = {&Node_66};
/* block 38: duty1 (duty1_function) */
static int nx_38[2] = {0, 0};
static void *inptr_38[] = {&Node_50};
static void *outptr_38[] = {&Node_67};
/* block 39: duty2 (duty2_function) */
static int nx_39[2] = {0, 0};
static void *inptr_39[] = {&Node_51};
static void *outptr_39[] = {&Node_68};
/* block 40: duty3 (duty3_function) */
static int nx_40[2] = {0, 0};
static void *inptr_40[] = {&Node_52};
static void *outptr_40[] = {&Node_69};
/* block 41: fem (fem_function) */
static int nx_41[2] = {0, 0};
static void *inptr_41[] = {&Node_27, &Node_4};
static void *outptr_41[] = {&Node_70, &Node_71, &Node_72};
/* block 42: modulo_pi (modulo_pi_function) */
static int nx_42[2] = {0, 0};
static void *inptr_42[] = {&Node_27};
static void *outptr_42[] = {&Node_73};
/* block 43: mult_prod_1 (mult_prod_function) */
static int nx_43[2] = {0, 0};
/* The inputs are taken in pairs, one pair per output: entries 0 and 1 (current and shape of the
   first phase) give Node_74, entries 2 and 3 give Node_75, entries 4 and 5 give Node_76. */
static void *inptr_43[] = {&Node_38, &Node_70, &Node_39, &Node_71, &Node_40, &Node_72};
static void *outptr_43[] = {&Node_74, &Node_75, &Node_76};
/* block 44: mult_prod_2 (mult_prod_function) */
static int nx_44[2] = {0, 0};
/* The same pairing with the speed Node_36 repeated, so each back-EMF shape is multiplied by the
   one common speed. */
static void *inptr_44[] = {&Node_70, &Node_36, &Node_71, &Node_36, &Node_72, &Node_36};
static void *outptr_44[] = {&Node_77, &Node_78, &Node_79};
/* block 45: onduleur (onduleur_function) */
static int nx_45[2] = {0, 0};
static void *inptr_45[] = {&Node_23, &Node_24, &Node_25};
static void *outptr_45[] = {&Node_80, &Node_81, &Node_82};
/* block 46: park_transf (park_transf_FLOAT_function) */
static int nx_46[2] = {0, 0};
/* The sine (Node_95) comes before the cosine (Node_66). The inverse transform takes them in the
   same order, which it must for the two rotations to undo each other. */
static void *inptr_46[] = {&Node_56, &Node_57, &Node_95, &Node_66};
static void *outptr_46[] = {&Node_83, &Node_84};
/* block 47: park_transf_inv (park_transf_inv_FLOAT_function) */
static int nx_47[2] = {0, 0};
static void *inptr_47[] = {&Node_87, &Node_88, &Node_95, &Node_66};
static void *outptr_47[] = {&Node_85, &Node_86};
/* block 48: pot (pot_function) */
static int nx_48[2] = {0, 0};
static void *inptr_48[] = {&Node_13};
static void *outptr_48[] = {&Node_89};
/* block 49: pulse (pulse_function) */
static int nx_49[2] = {0, 0};
static void *inptr_49[] = {&Node_11};
static void *outptr_49[] = {&Node_90};
/* block 50: shift_left_1 (shift_left_function) */
static int intPar_50[] = {3};
static char *intParNames_50[] = {"int0"};
static int nx_50[2] = {0, 0};
static void *inptr_50[] = {&Node_99};
static void *outptr_50[] = {&Node_91};
/* block 51: shift_left_2 (shift_left_function) */
static int intPar_51[] = {3};
static char *intParNames_51[] = {"int0"};
static int nx_51[2] = {0, 0};
static void *inptr_51[] = {&Node_89};
static void *outptr_51[] = {&Node_92};
/* block 52: shift_left_3 (shift_left_function) */
static int intPar_52[] = {0};
/* This shift and the next are by 0 places, so the current samples keep their scale, while the
   speed and the reference are shifted by 3. The count is read from the array each period. */
static char *intParNames_52[] = {"int0"};
static int nx_52[2] = {0, 0};
static void *inptr_52[] = {&Node_34};
static void *outptr_52[] = {&Node_93};
/* block 53: shift_left_4 (shift_left_function) */
static int intPar_53[] = {0};
static char *intParNames_53[] = {"int0"};
static int nx_53[2] = {0, 0};
static void *inptr_53[] = {&Node_35};
static void *outptr_53[] = {&Node_94};
/* block 54: sin (sin_FLOAT_function) */
static int nx_54[2] = {0, 0};
static void *inptr_54[] = {&Node_18};
static void *outptr_54[] = {&Node_95};
/* block 55: space_vector (space_vector_FLOAT_function) */
static int nx_55[2] = {0, 0};
static void *inptr_55[] = {&Node_58, &Node_59, &Node_60};
static void *outptr_55[] = {&Node_96, &Node_97, &Node_98};
/* block 56: speed (speed_function) */
static int nx_56[2] = {0, 0};
static void *inptr_56[] = {&Node_30};
static void *outptr_56[] = {&Node_99};
/* block 57: theta_elec (theta_elec_function) */
static int nx_57[2] = {0, 0};
static void *inptr_57[] = {&Node_33};
static void *outptr_57[] = {&Node_100};
/* block 58: Div_1 (Div) */
static int nx_58[2] = {0, 0};
static void *inptr_58[] = {&Node_63, &Node_2};
static void *outptr_58[] = {&Node_18};
/* block 59: Div_2 (Div) */
static int nx_59[2] = {0, 0};
static void *inptr_59[] = {&Node_62, &Node_6};
static void *outptr_59[] = {&Node_19};
/* block 60: Div_3 (Div) */
static int nx_60[2] = {0, 0};
static void *inptr_60[] = {&Node_61, &Node_7};
static void *outptr_60[] = {&Node_20};
/* block 61: Div_4 (Div) */
static int nx_61[2] = {0, 0};
static void *inptr_61[] = {&Node_64, &Node_8};
static void *outptr_61[] = {&Node_21};
/* block 62: Div_5 (Div) */
static int nx_62[2] = {0, 0};
static void *inptr_62[] = {&Node_65, &Node_5};
static void *outptr_62[] = {&Node_22};
/* block 63: mxmult_1 (mxmult) */
static double realPar_63[] = {0.00048828125};
/* The gain 0.00048828125 is exactly 1/2048, the inverse of the full span 2 * 1024 that the offset
   duty can cover. It has to change together with the constants of 1024 that scale and offset the
   three legs. */
static char *realParNames_63[] = {"Gains"};
static int nx_63[2] = {0, 0};
static void *inptr_63[] = {&Node_67};
static void *outptr_63[] = {&Node_23};
/* block 64: mxmult_2 (mxmult) */
static double realPar_64[] = {0.00048828125};
static char *realParNames_64[] = {"Gains"};
static int nx_64[2] = {0, 0};
static void *inptr_64[] = {&Node_68};
static void *outptr_64[] = {&Node_24};
/* block 65: mxmult_3 (mxmult) */
static double realPar_65[] = {0.00048828125};
static char *realParNames_65[] = {"Gains"};
static int nx_65[2] = {0, 0};
static void *inptr_65[] = {&Node_69};
static void *outptr_65[] = {&Node_25};
/* block 66: mxmult_4 (mxmult) */
static double realPar_66[] = {-0.0015};
static char *realParNames_66[] = {"Gains"};
static int nx_66[2] = {0, 0};
static void *inptr_66[] = {&Node_38};
static void *outptr_66[] = {&Node_26};
/* block 67: mxmult_5 (mxmult) */
static double realPar_67[] = {4.0};
static char *realParNames_67[] = {"Gains"};
static int nx_67[2] = {0, 0};
static void *inptr_67[] = {&Node_37};
static void *outptr_67[] = {&Node_27};
/* block 68: mxmult_6 (mxmult) */
static double realPar_68[] = {2222.222222222222};
static char *realParNames_68[] = {"Gains"};
static int nx_68[2] = {0, 0};
static void *inptr_68[] = {&Node_49};
static void *outptr_68[] = {&Node_28};
/* block 69: mxmult_7 (mxmult) */
static double realPar_69[] = {-0.0015};
static char *realParNames_69[] = {"Gains"};
static int nx_69[2] = {0, 0};
static void *inptr_69[] = {&Node_39};
static void *outptr_69[] = {&Node_29};
/* block 70: mxmult_8 (mxmult) */
static double realPar_70[] = {-9.549296585513092};
static char *realParNames_70[] = {"Gains"};
static int nx_70[2] = {0, 0};
static void *inptr_70[] = {&Node_36};
static void *outptr_70[] = {&Node_30};
/* block 71: mxmult_9 (mxmult) */
static double realPar_71[] = {32767.0};
static char *realParNames_71[] = {"Gains"};
static int nx_71[2] = {0, 0};
static void *inptr_71[] = {&Node_26};
static void *outptr_71[] = {&Node_31};
/* block 72: mxmult_10 (mxmult) */
static double realPar_72[] = {32767.0};
static char *realParNames_72[] = {"Gains"};
static int nx_72[2] = {0, 0};
static void *inptr_72[] = {&Node_29};
static void *outptr_72[] = {&Node_32};
/* block 73: prod_1 (prod) */
static int nx_73[2] = {0, 0};
/* Scales the first space-vector output by Node_12. The three legs take their factor 1024 from
   separate constants (Node_12, Node_10, Node_1) and their offset from three more (Node_16,
   Node_15, Node_14), so a new scale means editing six constants. */
static void *inptr_73[] = {&Node_96, &Node_12};
static void *outptr_73[] = {&Node_41};
/* block 74: prod_2 (prod) */
static int nx_74[2] = {0, 0};
static void *inptr_74[] = {&Node_97, &Node_10};
static void *outptr_74[] = {&Node_42};
/* block 75: prod_3 (prod) */
static int nx_75[2] = {0, 0};
static void *inptr_75[] = {&Node_98, &Node_1};
static void *outptr_75[] = {&Node_43};
/* block 76: addition_1 (addition) */
static int nx_76[2] = {0, 0};
static void *inptr_76[] = {&Node_41, &Node_16};
static void *outptr_76[] = {&Node_50};
/* block 77: addition_2 (addition) */
static int nx_77[2] = {0, 0};
static void *inptr_77[] = {&Node_42, &Node_15};
static void *outptr_77[] = {&Node_51};
/* block 78: addition_3 (addition) */
static int nx_78[2] = {0, 0};
static void *inptr_78[] = {&Node_43, &Node_14};
static void *outptr_78[] = {&Node_52};
/* block 79: addition_4 (addition) */
static int nx_79[2] = {0, 0};
static void *inptr_79[] = {&Node_74, &Node_75};
static void *outptr_79[] = {&Node_53};
/* block 80: addition_5 (addition) */
static int nx_80[2] = {0, 0};
static void *inptr_80[] = {&Node_53, &Node_76};
static void *outptr_80[] = {&Node_54};
/* block 81: addition_6 (addition) */
static int nx_81[2] = {0, 0};
static void *inptr_81[] = {&Node_9, &Node_73};
static void *outptr_81[] = {&Node_55};
/* block 82: pid_d (pid_FLOAT_function) */
static double realPar_82[] = {1.0, 0.0, 0.0, -3.3, 3.3, 0.0, 0.0, 0.0};
/* Slots 0 to 4 are settings: gain 1 with no integral or derivative part, and output limits of -3.3
   and 3.3. Slots 5 to 7 are labelled as values the controller keeps from call to call, so pid_d
   and pid_q each need their own array. */
static char *realParNames_82[] = {"Proportional gain", "Integral gain", "Derivative gain", "Min value", "Max value", "Last Error", "Integral Sum", "mem_out"};
static int intPar_82[] = {1, 0};
static char *intParNames_82[] = {"int0", "int1"};
static int nx_82[2] = {0, 0};
static void *inptr_82[] = {&Node_44};
static void *outptr_82[] = {&Node_87};
/* block 83: pid_q (pid_FLOAT_function) */
static double realPar_83[] = {1.0, 0.0, 0.0, -3.3, 3.3, 0.0, 0.0, 0.0};
static char *realParNames_83[] = {"Proportional gain", "Integral gain", "Derivative gain", "Min value", "Max value", "Last Error", "Integral Sum", "mem_out"};
static int intPar_83[] = {1, 0};
static char *intParNames_83[] = {"int0", "int1"};
static int nx_83[2] = {0, 0};
static void *inptr_83[] = {&Node_45};
static void *outptr_83[] = {&Node_88};
/* block 84: rec_plot3 (toFile) */
static int nx_84[2] = {0, 0};
static void *inptr_84[] = {&Node_88};
/* block 85: rec_plot1 (toFile) */
static int nx_85[2] = {0, 0};
/* The order of these pointers is the order of the recorder's inputs: the reference Node_22 is
   input 0 and the speed Node_21 is input 1. Both are on the scale of 1/32768 per count, so they
   can be compared directly. */
static void *inptr_85[] = {&Node_22, &Node_21};
/* block 86: rec_plot2 (toFile) */
static int nx_86[2] = {0, 0};
static void *inptr_86[] = {&Node_23, &Node_24, &Node_25};
/* block 87: mxmult_11 (mxmult) */
static double realPar_87[] = {16384.0};
static char *realParNames_87[] = {"Gains"};
static int nx_87[2] = {0, 0};
/* This gain runs last, after the recorders. Its result Node_33 is read by theta_elec earlier in
   the pass, so it takes effect in the next period. */
static void *inptr_87[] = {&Node_55};
static void *outptr_87[] = {&Node_33};

/* The period the model is computed for, in seconds. The same number stands in the model table at
   the end and is the product of the sub-step count and length in the periodic function (10 *
   2e-05), so the three places have to change together. */
double pmsm_sim_boucle_courant_get_tsamp(void)
{
  return 0.0002;
}

/* Entry i is the function that handles record i. The init and end functions walk this table; the
   periodic function does not use it but calls laws, or toFile, integral and css by name. Inserting
   or moving a block therefore means changing this table, the start records, the block descriptions
   and the literal indices in the periodic function alike. */
static orvel_dispatcher *const pmsm_sim_boucle_courant_dispatchers[88] = {
  constant, constant, constant, constant, constant, constant, constant,
  constant, constant, constant, constant, constant, constant, constant,
  constant, constant, constant, Ia_function, Ib_function, integral, integral,
  css, css, css, soustraction, soustraction, soustraction, soustraction,
  soustraction, soustraction, clarke_FLOAT_function, clarke_inv_FLOAT_function,
  convert_to_FLOAT_function, convert_to_FLOAT_function,
  convert_to_FLOAT_function, convert_to_FLOAT_function,
  convert_to_FLOAT_function, cos_FLOAT_function, duty1_function,
  duty2_function, duty3_function, fem_function, modulo_pi_function,
  mult_prod_function, mult_prod_function, onduleur_function,
  park_transf_FLOAT_function, park_transf_inv_FLOAT_function, pot_function,
  pulse_function, shift_left_function, shift_left_function,
  shift_left_function, shift_left_function, sin_FLOAT_function,
  space_vector_FLOAT_function, speed_function, theta_elec_function, Div, Div,
  Div, Div, Div, mxmult, mxmult, mxmult, mxmult, mxmult, mxmult, mxmult,
  mxmult, mxmult, mxmult, prod, prod, prod, addition, addition, addition,
  addition, addition, addition, pid_FLOAT_function, pid_FLOAT_function, toFile,
  toFile, toFile, mxmult
};
/* Blocks whose init completed, which the end pass ends, last first. */
static int pmsm_sim_boucle_courant_initialised = 0;

/* The records before the init pass; pmsm_sim_boucle_courant_init copies them into the table. */
static const python_block block_pmsm_sim_boucle_courant_start[88] = {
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
  {.nin = 0, .nout = 1, .nx = nx_14, .u = 0, .y = outptr_14, .realPar = realPar_14, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_14, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_15, .u = 0, .y = outptr_15, .realPar = realPar_15, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_15, .intParNames = 0},
  {.nin = 0, .nout = 1, .nx = nx_16, .u = 0, .y = outptr_16, .realPar = realPar_16, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_16, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_17, .u = inptr_17, .y = outptr_17, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_18, .u = inptr_18, .y = outptr_18, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_19, .u = inptr_19, .y = outptr_19, .realPar = realPar_19, .realParNum = 2, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_19, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_20, .u = inptr_20, .y = outptr_20, .realPar = realPar_20, .realParNum = 2, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_20, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_21, .u = inptr_21, .y = outptr_21, .realPar = realPar_21, .realParNum = 6, .intPar = intPar_21, .intParNum = 8, .str = "", .realParNames = realParNames_21, .intParNames = intParNames_21},
  {.nin = 1, .nout = 1, .nx = nx_22, .u = inptr_22, .y = outptr_22, .realPar = realPar_22, .realParNum = 6, .intPar = intPar_22, .intParNum = 8, .str = "", .realParNames = realParNames_22, .intParNames = intParNames_22},
  {.nin = 1, .nout = 1, .nx = nx_23, .u = inptr_23, .y = outptr_23, .realPar = realPar_23, .realParNum = 6, .intPar = intPar_23, .intParNum = 8, .str = "", .realParNames = realParNames_23, .intParNames = intParNames_23},
  {.nin = 2, .nout = 1, .nx = nx_24, .u = inptr_24, .y = outptr_24, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_25, .u = inptr_25, .y = outptr_25, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_26, .u = inptr_26, .y = outptr_26, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_27, .u = inptr_27, .y = outptr_27, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_28, .u = inptr_28, .y = outptr_28, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_29, .u = inptr_29, .y = outptr_29, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 2, .nx = nx_30, .u = inptr_30, .y = outptr_30, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 3, .nx = nx_31, .u = inptr_31, .y = outptr_31, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_32, .u = inptr_32, .y = outptr_32, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_33, .u = inptr_33, .y = outptr_33, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_34, .u = inptr_34, .y = outptr_34, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_35, .u = inptr_35, .y = outptr_35, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_36, .u = inptr_36, .y = outptr_36, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_37, .u = inptr_37, .y = outptr_37, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_38, .u = inptr_38, .y = outptr_38, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_39, .u = inptr_39, .y = outptr_39, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_40, .u = inptr_40, .y = outptr_40, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 3, .nx = nx_41, .u = inptr_41, .y = outptr_41, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_42, .u = inptr_42, .y = outptr_42, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 6, .nout = 3, .nx = nx_43, .u = inptr_43, .y = outptr_43, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 6, .nout = 3, .nx = nx_44, .u = inptr_44, .y = outptr_44, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 3, .nout = 3, .nx = nx_45, .u = inptr_45, .y = outptr_45, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 4, .nout = 2, .nx = nx_46, .u = inptr_46, .y = outptr_46, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 4, .nout = 2, .nx = nx_47, .u = inptr_47, .y = outptr_47, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_48, .u = inptr_48, .y = outptr_48, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_49, .u = inptr_49, .y = outptr_49, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_50, .u = inptr_50, .y = outptr_50, .realPar = 0, .realParNum = 0, .intPar = intPar_50, .intParNum = 1, .str = "", .realParNames = 0, .intParNames = intParNames_50},
  {.nin = 1, .nout = 1, .nx = nx_51, .u = inptr_51, .y = outptr_51, .realPar = 0, .realParNum = 0, .intPar = intPar_51, .intParNum = 1, .str = "", .realParNames = 0, .intParNames = intParNames_51},
  {.nin = 1, .nout = 1, .nx = nx_52, .u = inptr_52, .y = outptr_52, .realPar = 0, .realParNum = 0, .intPar = intPar_52, .intParNum = 1, .str = "", .realParNames = 0, .intParNames = intParNames_52},
  {.nin = 1, .nout = 1, .nx = nx_53, .u = inptr_53, .y = outptr_53, .realPar = 0, .realParNum = 0, .intPar = intPar_53, .intParNum = 1, .str = "", .realParNames = 0, .intParNames = intParNames_53},
  {.nin = 1, .nout = 1, .nx = nx_54, .u = inptr_54, .y = outptr_54, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 3, .nout = 3, .nx = nx_55, .u = inptr_55, .y = outptr_55, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_56, .u = inptr_56, .y = outptr_56, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_57, .u = inptr_57, .y = outptr_57, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_58, .u = inptr_58, .y = outptr_58, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_59, .u = inptr_59, .y = outptr_59, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_60, .u = inptr_60, .y = outptr_60, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_61, .u = inptr_61, .y = outptr_61, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_62, .u = inptr_62, .y = outptr_62, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_63, .u = inptr_63, .y = outptr_63, .realPar = realPar_63, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_63, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_64, .u = inptr_64, .y = outptr_64, .realPar = realPar_64, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_64, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_65, .u = inptr_65, .y = outptr_65, .realPar = realPar_65, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_65, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_66, .u = inptr_66, .y = outptr_66, .realPar = realPar_66, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_66, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_67, .u = inptr_67, .y = outptr_67, .realPar = realPar_67, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_67, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_68, .u = inptr_68, .y = outptr_68, .realPar = realPar_68, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_68, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_69, .u = inptr_69, .y = outptr_69, .realPar = realPar_69, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_69, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_70, .u = inptr_70, .y = outptr_70, .realPar = realPar_70, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_70, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_71, .u = inptr_71, .y = outptr_71, .realPar = realPar_71, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_71, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_72, .u = inptr_72, .y = outptr_72, .realPar = realPar_72, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_72, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_73, .u = inptr_73, .y = outptr_73, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_74, .u = inptr_74, .y = outptr_74, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_75, .u = inptr_75, .y = outptr_75, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_76, .u = inptr_76, .y = outptr_76, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_77, .u = inptr_77, .y = outptr_77, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_78, .u = inptr_78, .y = outptr_78, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_79, .u = inptr_79, .y = outptr_79, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_80, .u = inptr_80, .y = outptr_80, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 1, .nx = nx_81, .u = inptr_81, .y = outptr_81, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_82, .u = inptr_82, .y = outptr_82, .realPar = realPar_82, .realParNum = 8, .intPar = intPar_82, .intParNum = 2, .str = "", .realParNames = realParNames_82, .intParNames = intParNames_82},
  {.nin = 1, .nout = 1, .nx = nx_83, .u = inptr_83, .y = outptr_83, .realPar = realPar_83, .realParNum = 8, .intPar = intPar_83, .intParNum = 2, .str = "", .realParNames = realParNames_83, .intParNames = intParNames_83},
  {.nin = 1, .nout = 0, .nx = nx_84, .u = inptr_84, .y = 0, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "plot3", .realParNames = 0, .intParNames = 0},
  {.nin = 2, .nout = 0, .nx = nx_85, .u = inptr_85, .y = 0, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "plot1", .realParNames = 0, .intParNames = 0},
  {.nin = 3, .nout = 0, .nx = nx_86, .u = inptr_86, .y = 0, .realPar = 0, .realParNum = 0, .intPar = 0, .intParNum = 0, .str = "plot2", .realParNames = 0, .intParNames = 0},
  {.nin = 1, .nout = 1, .nx = nx_87, .u = inptr_87, .y = outptr_87, .realPar = realPar_87, .realParNum = 1, .intPar = 0, .intParNum = 0, .str = "", .realParNames = realParNames_87, .intParNames = 0},
};

/* Brings the model to its starting point: it restores the records, then lets each block initialise
   itself in table order until one of them asks for a stop. The count of completed blocks it leaves
   behind is what pmsm_sim_boucle_courant_end relies on. It returns nothing, so a caller learns of
   a refused start from the host's stop state, not from here. */
void pmsm_sim_boucle_courant_init(void)
{
  int i;

  /* Cleared before any init runs, so that a stop at the very first block leaves nothing for the
     end pass. */
  pmsm_sim_boucle_courant_initialised = 0;
  /* The whole table is restored before the first block is initialised. Members the start records
     do not name, such as ptrPar, become zero, so no pointer of an earlier run survives. Only the
     records are copied: parameter arrays and Node_ variables are reached by pointer, and this line
     leaves them as they are. */
  for (i = 0; i < 88; i++) block_pmsm_sim_boucle_courant[i] = block_pmsm_sim_boucle_courant_start[i];
  for (i = 0; i < 88; i++) {
    pmsm_sim_boucle_courant_dispatchers[i](FLAG_INIT, &block_pmsm_sim_boucle_courant[i]);
    /* Checked after each block, so the blocks behind the one that asked for the stop are never
       initialised. The return comes before the count is raised: if block 84 stops the start, the
       count stays 84 and the end pass covers blocks 83 down to 0. The block that stopped must have
       released its own resources. */
    if (orvel_host_stop_published()) return;
    /* Raised one block at a time rather than set to 88 after the loop, so that it is right at
       whichever block the loop is left. */
    pmsm_sim_boucle_courant_initialised = i + 1;
  }
}

/* Computes one period in two parts. First each block's output is computed once in table order,
   with the records written and the monitor sampled; then ten sub-steps advance the two integrators
   and three phase models while the control and inverter signals are held. States change only in
   the second part, so the first shows the model at the start of the period. The statement order is
   part of the result, because a signal read above the line that writes it has the value of the
   previous period. */
void pmsm_sim_boucle_courant_isr(double t)
{
  int i;

  /* The constants are read from their arrays each period, so a changed value takes effect at the
     next call. They come first because later lines, such as the divisions, use them in the same
     pass. */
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
  Node_15 = orvel_law_constant(realPar_14[0]);
  Node_16 = orvel_law_constant(realPar_15[0]);
  Node_17 = orvel_law_constant(realPar_16[0]);
  /* Node_31 is assigned further down, so this takes the value the last sub-step of the previous
     period left. It is the first link of the current measurement, which reaches Node_20 over
     several lines of the pass. */
  Node_34 = orvel_law_identity(Node_31);
  Node_35 = orvel_law_identity(Node_32);
  /* The output is taken from the state slot alone and needs no input. That lets both integrators
     stand ahead of the blocks that compute their inputs, and it breaks the loop from speed through
     back-EMF and torque back to speed. */
  Node_36 = orvel_law_integral_output(realPar_19[1]);
  Node_37 = orvel_law_integral_output(realPar_20[1]);
  /* The arguments are C, the state, D and the input. With D at 0 the input does not contribute, so
     it does no harm that Node_46 is assigned only a few lines below; a D other than 0 would bring
     in the previous period's voltage. */
  Node_38 = orvel_law_state_space_scalar(realPar_21[3], realPar_21[5], realPar_21[4], Node_46);
  Node_39 = orvel_law_state_space_scalar(realPar_22[3], realPar_22[5], realPar_22[4], Node_47);
  Node_40 = orvel_law_state_space_scalar(realPar_23[3], realPar_23[5], realPar_23[4], Node_48);
  /* Node_83 is written by the Park transform below, so the error uses the measured current of the
     previous period. The controllers near the end of the pass then use this error in the same
     period. */
  Node_44 = orvel_law_soustraction(Node_17, Node_83);
  Node_45 = orvel_law_soustraction(Node_22, Node_84);
  /* Both operands are written later in the pass and so date from the previous period. The result
     is new, however, and is what the phase models integrate during the sub-steps of this call. */
  Node_46 = orvel_law_soustraction(Node_80, Node_77);
  Node_47 = orvel_law_soustraction(Node_81, Node_78);
  Node_48 = orvel_law_soustraction(Node_82, Node_79);
  /* The torque Node_54 is the one left from the previous period; Node_3 is the constant 0.001 set
     against it. The result feeds Node_28 below and stays fixed during the sub-steps. */
  Node_49 = orvel_law_soustraction(Node_54, Node_3);
  {
    /* Laws with several outputs fill a local array, whose entries are then copied to the signals
       in output order. Each such block has braces of its own so that the name v can be used again
       with another size. */
    double v[2];

    orvel_law_clarke(Node_20, Node_19, v);
    Node_56 = v[0];
    Node_57 = v[1];
  }
  {
    double v[3];

    orvel_law_inverse_clarke(Node_85, Node_86, v);
    Node_58 = v[0];
    Node_59 = v[1];
    Node_60 = v[2];
  }
  /* These conversions pass their input through unchanged. They still have a place in the order:
     Node_93, Node_94, Node_100, Node_91 and Node_92 are written below, so each conversion passes
     on the previous period's value. */
  Node_61 = orvel_law_identity(Node_93);
  Node_62 = orvel_law_identity(Node_94);
  Node_63 = orvel_law_identity(Node_100);
  Node_64 = orvel_law_identity(Node_91);
  Node_65 = orvel_law_identity(Node_92);
  /* Node_18 is recomputed by the divisions below, so the cosine belongs to the angle left by the
     previous period. The sine further down also runs before that division and so uses the same
     angle. */
  Node_66 = orvel_law_cos_turn(Node_18);
  /* Hands on the duty counts computed at the end of the previous period. Together with the gains
     below this puts a period between a new space-vector result and the duty ratio made from it. */
  Node_67 = orvel_law_identity(Node_50);
  Node_68 = orvel_law_identity(Node_51);
  Node_69 = orvel_law_identity(Node_52);
  {
    double v[3];

    orvel_law_back_emf(Node_27, Node_4, v);
    Node_70 = v[0];
    Node_71 = v[1];
    Node_72 = v[2];
  }
  /* Reduces the angle before it is scaled. Node_37 is an integral and can grow without bound, so
     the reduction has to come before the fixed scaling by 16384. */
  Node_73 = orvel_law_modulo_pi(Node_27);
  {
    /* The currents and the shapes were both computed above in this pass, so the torque parts match
       the state at the start of the period. They are summed into Node_53 and Node_54 below. */
    Node_74 = orvel_law_mult_prod_lane(Node_38, Node_70);
    Node_75 = orvel_law_mult_prod_lane(Node_39, Node_71);
    Node_76 = orvel_law_mult_prod_lane(Node_40, Node_72);
  }
  {
    Node_77 = orvel_law_mult_prod_lane(Node_70, Node_36);
    Node_78 = orvel_law_mult_prod_lane(Node_71, Node_36);
    Node_79 = orvel_law_mult_prod_lane(Node_72, Node_36);
  }
  {
    double v[3];

    /* The duty ratios are those left by the previous period, since the gains that write Node_23
       ... Node_25 stand below. The inverter is not recomputed in the sub-steps, so its three
       voltages hold for the whole period. */
    orvel_law_inverter(Node_23, Node_24, Node_25, v);
    Node_80 = v[0];
    Node_81 = v[1];
    Node_82 = v[2];
  }
  {
    double v[2];

    orvel_law_park(Node_56, Node_57, Node_95, Node_66, v);
    Node_83 = v[0];
    Node_84 = v[1];
  }
  {
    double v[2];

    /* Turns the two controller outputs back to fixed axes. Node_87 and Node_88 are written near
       the end of the pass and again in the sub-steps, so this uses the last values of the previous
       period. */
    orvel_law_inverse_park(Node_87, Node_88, Node_95, Node_66, v);
    Node_85 = v[0];
    Node_86 = v[1];
  }
  Node_89 = orvel_law_identity(Node_13);
  Node_90 = orvel_law_identity(Node_11);
  /* Node_99 is assigned a few lines below, so the speed sample is a period old here. Node_89 in
     the next line was just assigned, so the reference goes through its shift without delay. */
  Node_91 = orvel_law_shift_left(Node_99, intPar_50[0]);
  Node_92 = orvel_law_shift_left(Node_89, intPar_51[0]);
  Node_93 = orvel_law_shift_left(Node_34, intPar_52[0]);
  Node_94 = orvel_law_shift_left(Node_35, intPar_53[0]);
  Node_95 = orvel_law_sin_turn(Node_18);
  {
    double v[3];

    /* Uses the three phase demands computed above in this same pass. Its results go straight into
       the products and offsets below. */
    orvel_law_space_vector(Node_58, Node_59, Node_60, v);
    Node_96 = v[0];
    Node_97 = v[1];
    Node_98 = v[2];
  }
  Node_99 = orvel_law_identity(Node_30);
  Node_100 = orvel_law_identity(Node_33);
  /* The division law stores its result through a pointer instead of returning it, as does the
     product law below. The divisors are the constants assigned at the top of the pass. */
  orvel_law_div(Node_63, Node_2, &Node_18);
  orvel_law_div(Node_62, Node_6, &Node_19);
  orvel_law_div(Node_61, Node_7, &Node_20);
  orvel_law_div(Node_64, Node_8, &Node_21);
  orvel_law_div(Node_65, Node_5, &Node_22);
  /* These gains follow their inputs: Node_67 ... Node_69, Node_38, Node_37, Node_49 and Node_36
     have been assigned above. The order within the group matters too, since Node_31 needs the new
     Node_26 and Node_32 the new Node_29. */
  Node_23 = orvel_law_gain(realPar_63[0], Node_67);
  Node_24 = orvel_law_gain(realPar_64[0], Node_68);
  Node_25 = orvel_law_gain(realPar_65[0], Node_69);
  Node_26 = orvel_law_gain(realPar_66[0], Node_38);
  Node_27 = orvel_law_gain(realPar_67[0], Node_37);
  Node_28 = orvel_law_gain(realPar_68[0], Node_49);
  Node_29 = orvel_law_gain(realPar_69[0], Node_39);
  Node_30 = orvel_law_gain(realPar_70[0], Node_36);
  Node_31 = orvel_law_gain(realPar_71[0], Node_26);
  Node_32 = orvel_law_gain(realPar_72[0], Node_29);
  /* The product law takes its factors as an array of pointers, built in place for the call. The
     leading 2 is the number of factors and must match the length of that array. */
  orvel_law_prod(2, (void *const[]){&Node_96, &Node_12}, &Node_41);
  orvel_law_prod(2, (void *const[]){&Node_97, &Node_10}, &Node_42);
  orvel_law_prod(2, (void *const[]){&Node_98, &Node_1}, &Node_43);
  Node_50 = orvel_law_addition(Node_41, Node_16);
  Node_51 = orvel_law_addition(Node_42, Node_15);
  Node_52 = orvel_law_addition(Node_43, Node_14);
  /* The law adds two values, so the sum of the three torque parts takes two steps. Node_53 must be
     computed before Node_54, which adds the third part to it. */
  Node_53 = orvel_law_addition(Node_74, Node_75);
  Node_54 = orvel_law_addition(Node_53, Node_76);
  Node_55 = orvel_law_addition(Node_9, Node_73);
  /* The controllers get their whole parameter arrays, not single values, because the arrays also
     hold the entries labelled as their memory. The error and the array must belong to the same
     controller. */
  Node_87 = orvel_law_pid_float_decimated(Node_44, realPar_82, intPar_82);
  Node_88 = orvel_law_pid_float_decimated(Node_45, realPar_83, intPar_83);
  /* The recorders run after the signals they read have been computed in this pass and stand
     outside the sub-step loop, so a period gives one call per recorder, not eleven. These blocks
     are called by record because their work depends on what their init put there. */
  toFile(FLAG_OUTPUT, &block_pmsm_sim_boucle_courant[84]);
  toFile(FLAG_OUTPUT, &block_pmsm_sim_boucle_courant[85]);
  toFile(FLAG_OUTPUT, &block_pmsm_sim_boucle_courant[86]);
  Node_33 = orvel_law_gain(realPar_87[0], Node_55);
  /* Placed between the two parts of the period: the signals hold the results of the full pass,
     before the sub-steps overwrite some of them. This is the only use of the time argument. */
  orvel_monitor_sample(t);

  /* Sets slot 0, the step length, of the blocks the sub-steps update; the record's pointer leads
     to realPar_19 itself. The arrays start with 0 there, so the step has to be in place before the
     first update. The indices 19 to 23 must stay those of the integrators and the css blocks. */
  block_pmsm_sim_boucle_courant[19].realPar[0] = 2e-05;
  block_pmsm_sim_boucle_courant[20].realPar[0] = 2e-05;
  /* The sub-step keeps the step small against the decay of the phase model: 2e-05 * -718.75 is
     -0.014375, while the full period would give -0.14375. */
  block_pmsm_sim_boucle_courant[21].realPar[0] = 2e-05;
  block_pmsm_sim_boucle_courant[22].realPar[0] = 2e-05;
  block_pmsm_sim_boucle_courant[23].realPar[0] = 2e-05;
  /* Ten steps of 2e-05 s cover the period of 0.0002 s. The loop recomputes only a part of the
     blocks: the transforms, the inverter, the back-EMF, the products and the differences keep the
     values of the pass above. Each turn first computes the outputs from the present states and
     then advances the states. */
  for (i = 0; i < 10; i++) {
    /* In the first turn this repeats the result of the pass above, as no state has changed yet.
       From the second turn on it shows the state after the previous update. */
    Node_36 = orvel_law_integral_output(realPar_19[1]);
    Node_37 = orvel_law_integral_output(realPar_20[1]);
    Node_38 = orvel_law_state_space_scalar(realPar_21[3], realPar_21[5], realPar_21[4], Node_46);
    Node_39 = orvel_law_state_space_scalar(realPar_22[3], realPar_22[5], realPar_22[4], Node_47);
    Node_40 = orvel_law_state_space_scalar(realPar_23[3], realPar_23[5], realPar_23[4], Node_48);
    /* The dividends and divisors are not recomputed in the loop, so these five divisions give the
       same results in each turn. The same is true of the duty gains, the products and the sums
       below. */
    orvel_law_div(Node_63, Node_2, &Node_18);
    orvel_law_div(Node_62, Node_6, &Node_19);
    orvel_law_div(Node_61, Node_7, &Node_20);
    orvel_law_div(Node_64, Node_8, &Node_21);
    orvel_law_div(Node_65, Node_5, &Node_22);
    Node_23 = orvel_law_gain(realPar_63[0], Node_67);
    Node_24 = orvel_law_gain(realPar_64[0], Node_68);
    Node_25 = orvel_law_gain(realPar_65[0], Node_69);
    /* This line and the gains for Node_27 and Node_29 ... Node_32 do follow the moving states.
       Their values from the last turn are what the next period starts from, for instance the
       current samples that Ia and Ib read. */
    Node_26 = orvel_law_gain(realPar_66[0], Node_38);
    Node_27 = orvel_law_gain(realPar_67[0], Node_37);
    Node_28 = orvel_law_gain(realPar_68[0], Node_49);
    Node_29 = orvel_law_gain(realPar_69[0], Node_39);
    Node_30 = orvel_law_gain(realPar_70[0], Node_36);
    Node_31 = orvel_law_gain(realPar_71[0], Node_26);
    Node_32 = orvel_law_gain(realPar_72[0], Node_29);
    orvel_law_prod(2, (void *const[]){&Node_96, &Node_12}, &Node_41);
    orvel_law_prod(2, (void *const[]){&Node_97, &Node_10}, &Node_42);
    orvel_law_prod(2, (void *const[]){&Node_98, &Node_1}, &Node_43);
    Node_50 = orvel_law_addition(Node_41, Node_16);
    Node_51 = orvel_law_addition(Node_42, Node_15);
    Node_52 = orvel_law_addition(Node_43, Node_14);
    Node_53 = orvel_law_addition(Node_74, Node_75);
    Node_54 = orvel_law_addition(Node_53, Node_76);
    Node_55 = orvel_law_addition(Node_9, Node_73);
    /* The controllers are called in each turn too, with an error that stays fixed for the period.
       With the call in the pass above that makes eleven calls per period for each controller,
       which matters to whatever is set per call. */
    Node_87 = orvel_law_pid_float_decimated(Node_44, realPar_82, intPar_82);
    Node_88 = orvel_law_pid_float_decimated(Node_45, realPar_83, intPar_83);
    Node_33 = orvel_law_gain(realPar_87[0], Node_55);
    /* The updates stand last so that the outputs of a sub-step all come from the same states. The
       second integrator gets Node_36 as computed in this turn, so the order of the two updates
       does not mix old and new speed. */
    integral(FLAG_UPDATE, &block_pmsm_sim_boucle_courant[19]);
    integral(FLAG_UPDATE, &block_pmsm_sim_boucle_courant[20]);
    /* Advances the phase currents with the voltages held in Node_46 ... Node_48. After the last
       turn the states are at the end of the period while Node_38 ... Node_40 still show the step
       before; the next period's pass brings them up to date. */
    css(FLAG_UPDATE, &block_pmsm_sim_boucle_courant[21]);
    css(FLAG_UPDATE, &block_pmsm_sim_boucle_courant[22]);
    css(FLAG_UPDATE, &block_pmsm_sim_boucle_courant[23]);
  }
}

/* Ends the blocks whose init completed, in reverse order, so that a block is ended before those
   initialised ahead of it. It fits a complete start and one cut short alike: with a count of 88 it
   runs from block 87 to 0, with a count of 0 it does nothing. */
void pmsm_sim_boucle_courant_end(void)
{
  int i = pmsm_sim_boucle_courant_initialised;

  /* The count is taken over and cleared before the first block is ended, so a second call without
     a new init finds 0 and does not end a block twice. */
  pmsm_sim_boucle_courant_initialised = 0;
  while (i-- > 0) pmsm_sim_boucle_courant_dispatchers[i](FLAG_END, &block_pmsm_sim_boucle_courant[i]);
}

/* The model described for the runtime and tools: blocks with their
 * parameter arrays and the catalogue's names of every entry, signals with
 * their variables. */
static const orvel_param_info realInfo_0[] = {{"Value", 0, 1, ORVEL_PARAM_LIVE}};
/* Shared by both integrators. The step is marked fixed, and a value written there would be
   replaced anyway, since the periodic function sets it in each period. The second entry is the
   running state, so a live change to it moves the integrator at once instead of altering a later
   start. */
static const orvel_param_info realInfo_19[] = {{"h", 0, 1, ORVEL_PARAM_FIXED}, {"x0", 0, 1, ORVEL_PARAM_LIVE}};
/* The names follow the slot order of realPar_21 and serve the three css blocks. The coefficients
   and the state can be changed live, but a change reaches only the array of the block concerned,
   so the phases can be made to differ. */
static const orvel_param_info realInfo_21[] = {{"h", 0, 1, ORVEL_PARAM_FIXED}, {"A", 0, 1, ORVEL_PARAM_LIVE}, {"B", 0, 1, ORVEL_PARAM_LIVE}, {"C", 0, 1, ORVEL_PARAM_LIVE}, {"D", 0, 1, ORVEL_PARAM_LIVE}, {"x0", 0, 1, ORVEL_PARAM_LIVE}};
/* Fixed throughout: these are sizes and offsets, and the periodic function has the matching
   indices built in. A changed offset would be seen by a css call by record but not by the inline
   output law. */
static const orvel_param_info intInfo_21[] = {{"n", 0, 1, ORVEL_PARAM_FIXED}, {"m", 0, 1, ORVEL_PARAM_FIXED}, {"p", 0, 1, ORVEL_PARAM_FIXED}, {"iA", 0, 1, ORVEL_PARAM_FIXED}, {"iB", 0, 1, ORVEL_PARAM_FIXED}, {"iC", 0, 1, ORVEL_PARAM_FIXED}, {"iD", 0, 1, ORVEL_PARAM_FIXED}, {"iX", 0, 1, ORVEL_PARAM_FIXED}};
/* Serves the four shift blocks. The shift count can be live because the periodic function reads it
   from the array at each use. */
static const orvel_param_info intInfo_50[] = {{"n", 0, 1, ORVEL_PARAM_LIVE}};
/* One description for the eleven gain blocks, 63 to 72 and 87, each of which has a single gain in
   an array of its own. */
static const orvel_param_info realInfo_63[] = {{"Gains", 0, 1, ORVEL_PARAM_LIVE}};
/* Shared by pid_d and pid_q. The split follows the array: the three gains and the two limits may
   change while the model runs, the three entries of kept values may not. */
static const orvel_param_info realInfo_82[] = {{"Kp", 0, 1, ORVEL_PARAM_LIVE}, {"Ki", 0, 1, ORVEL_PARAM_LIVE}, {"Kd", 0, 1, ORVEL_PARAM_LIVE}, {"min", 0, 1, ORVEL_PARAM_LIVE}, {"max", 0, 1, ORVEL_PARAM_LIVE}, {"error_last", 0, 1, ORVEL_PARAM_FIXED}, {"integral_sum", 0, 1, ORVEL_PARAM_FIXED}, {"mem_out", 0, 1, ORVEL_PARAM_FIXED}};
static const orvel_param_info intInfo_82[] = {{"N", 0, 1, 0}, {"cpt", 0, 1, ORVEL_PARAM_FIXED}};
/* One entry per block, in the order of the records. It gives the instance name, the block type and
   the record, then the parameter arrays with their lengths, the text, and the descriptions of the
   entries. The arrays are the ones the laws read, so a write through this table acts on the
   running model. Lengths and text repeat those of the start records and must agree with them. */
static const orvel_block_info pmsm_sim_boucle_courant_blocks[] = {
  {"constant_1", "constant", &block_pmsm_sim_boucle_courant[0], realPar_0, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_2", "constant", &block_pmsm_sim_boucle_courant[1], realPar_1, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_3", "constant", &block_pmsm_sim_boucle_courant[2], realPar_2, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_4", "constant", &block_pmsm_sim_boucle_courant[3], realPar_3, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_5", "constant", &block_pmsm_sim_boucle_courant[4], realPar_4, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_6", "constant", &block_pmsm_sim_boucle_courant[5], realPar_5, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_7", "constant", &block_pmsm_sim_boucle_courant[6], realPar_6, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_8", "constant", &block_pmsm_sim_boucle_courant[7], realPar_7, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_9", "constant", &block_pmsm_sim_boucle_courant[8], realPar_8, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_10", "constant", &block_pmsm_sim_boucle_courant[9], realPar_9, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_11", "constant", &block_pmsm_sim_boucle_courant[10], realPar_10, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_12", "constant", &block_pmsm_sim_boucle_courant[11], realPar_11, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_13", "constant", &block_pmsm_sim_boucle_courant[12], realPar_12, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_14", "constant", &block_pmsm_sim_boucle_courant[13], realPar_13, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_15", "constant", &block_pmsm_sim_boucle_courant[14], realPar_14, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_16", "constant", &block_pmsm_sim_boucle_courant[15], realPar_15, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"constant_17", "constant", &block_pmsm_sim_boucle_courant[16], realPar_16, 1, 0, 0, "", realInfo_0, 0, 1, 0},
  {"Ia", "Ia_function", &block_pmsm_sim_boucle_courant[17], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Ib", "Ib_function", &block_pmsm_sim_boucle_courant[18], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"integral_1", "integral", &block_pmsm_sim_boucle_courant[19], realPar_19, 2, 0, 0, "", realInfo_19, 0, 1, 0},
  {"integral_2", "integral", &block_pmsm_sim_boucle_courant[20], realPar_20, 2, 0, 0, "", realInfo_19, 0, 1, 0},
  {"css_1", "css", &block_pmsm_sim_boucle_courant[21], realPar_21, 6, intPar_21, 8, "", realInfo_21, intInfo_21, 1, 0},
  {"css_2", "css", &block_pmsm_sim_boucle_courant[22], realPar_22, 6, intPar_22, 8, "", realInfo_21, intInfo_21, 1, 0},
  {"css_3", "css", &block_pmsm_sim_boucle_courant[23], realPar_23, 6, intPar_23, 8, "", realInfo_21, intInfo_21, 1, 0},
  {"soustraction_1", "soustraction", &block_pmsm_sim_boucle_courant[24], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"soustraction_2", "soustraction", &block_pmsm_sim_boucle_courant[25], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"soustraction_3", "soustraction", &block_pmsm_sim_boucle_courant[26], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"soustraction_4", "soustraction", &block_pmsm_sim_boucle_courant[27], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"soustraction_5", "soustraction", &block_pmsm_sim_boucle_courant[28], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"soustraction_6", "soustraction", &block_pmsm_sim_boucle_courant[29], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"clarke", "clarke_FLOAT_function", &block_pmsm_sim_boucle_courant[30], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"clarke_inv", "clarke_inv_FLOAT_function", &block_pmsm_sim_boucle_courant[31], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"convert_to_1", "convert_to_FLOAT_function", &block_pmsm_sim_boucle_courant[32], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"convert_to_2", "convert_to_FLOAT_function", &block_pmsm_sim_boucle_courant[33], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"convert_to_3", "convert_to_FLOAT_function", &block_pmsm_sim_boucle_courant[34], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"convert_to_4", "convert_to_FLOAT_function", &block_pmsm_sim_boucle_courant[35], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"convert_to_5", "convert_to_FLOAT_function", &block_pmsm_sim_boucle_courant[36], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"cos", "cos_FLOAT_function", &block_pmsm_sim_boucle_courant[37], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"duty1", "duty1_function", &block_pmsm_sim_boucle_courant[38], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"duty2", "duty2_function", &block_pmsm_sim_boucle_courant[39], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"duty3", "duty3_function", &block_pmsm_sim_boucle_courant[40], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"fem", "fem_function", &block_pmsm_sim_boucle_courant[41], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"modulo_pi", "modulo_pi_function", &block_pmsm_sim_boucle_courant[42], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"mult_prod_1", "mult_prod_function", &block_pmsm_sim_boucle_courant[43], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"mult_prod_2", "mult_prod_function", &block_pmsm_sim_boucle_courant[44], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"onduleur", "onduleur_function", &block_pmsm_sim_boucle_courant[45], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"park_transf", "park_transf_FLOAT_function", &block_pmsm_sim_boucle_courant[46], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"park_transf_inv", "park_transf_inv_FLOAT_function", &block_pmsm_sim_boucle_courant[47], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"pot", "pot_function", &block_pmsm_sim_boucle_courant[48], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"pulse", "pulse_function", &block_pmsm_sim_boucle_courant[49], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"shift_left_1", "shift_left_function", &block_pmsm_sim_boucle_courant[50], 0, 0, intPar_50, 1, "", 0, intInfo_50, 1, 0},
  {"shift_left_2", "shift_left_function", &block_pmsm_sim_boucle_courant[51], 0, 0, intPar_51, 1, "", 0, intInfo_50, 1, 0},
  {"shift_left_3", "shift_left_function", &block_pmsm_sim_boucle_courant[52], 0, 0, intPar_52, 1, "", 0, intInfo_50, 1, 0},
  {"shift_left_4", "shift_left_function", &block_pmsm_sim_boucle_courant[53], 0, 0, intPar_53, 1, "", 0, intInfo_50, 1, 0},
  {"sin", "sin_FLOAT_function", &block_pmsm_sim_boucle_courant[54], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"space_vector", "space_vector_FLOAT_function", &block_pmsm_sim_boucle_courant[55], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"speed", "speed_function", &block_pmsm_sim_boucle_courant[56], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"theta_elec", "theta_elec_function", &block_pmsm_sim_boucle_courant[57], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Div_1", "Div", &block_pmsm_sim_boucle_courant[58], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Div_2", "Div", &block_pmsm_sim_boucle_courant[59], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Div_3", "Div", &block_pmsm_sim_boucle_courant[60], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Div_4", "Div", &block_pmsm_sim_boucle_courant[61], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"Div_5", "Div", &block_pmsm_sim_boucle_courant[62], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"mxmult_1", "mxmult", &block_pmsm_sim_boucle_courant[63], realPar_63, 1, 0, 0, "", realInfo_63, 0, 1, 0},
  {"mxmult_2", "mxmult", &block_pmsm_sim_boucle_courant[64], realPar_64, 1, 0, 0, "", realInfo_63, 0, 1, 0},
  {"mxmult_3", "mxmult", &block_pmsm_sim_boucle_courant[65], realPar_65, 1, 0, 0, "", realInfo_63, 0, 1, 0},
  {"mxmult_4", "mxmult", &block_pmsm_sim_boucle_courant[66], realPar_66, 1, 0, 0, "", realInfo_63, 0, 1, 0},
  {"mxmult_5", "mxmult", &block_pmsm_sim_boucle_courant[67], realPar_67, 1, 0, 0, "", realInfo_63, 0, 1, 0},
  {"mxmult_6", "mxmult", &block_pmsm_sim_boucle_courant[68], realPar_68, 1, 0, 0, "", realInfo_63, 0, 1, 0},
  {"mxmult_7", "mxmult", &block_pmsm_sim_boucle_courant[69], realPar_69, 1, 0, 0, "", realInfo_63, 0, 1, 0},
  {"mxmult_8", "mxmult", &block_pmsm_sim_boucle_courant[70], realPar_70, 1, 0, 0, "", realInfo_63, 0, 1, 0},
  {"mxmult_9", "mxmult", &block_pmsm_sim_boucle_courant[71], realPar_71, 1, 0, 0, "", realInfo_63, 0, 1, 0},
  {"mxmult_10", "mxmult", &block_pmsm_sim_boucle_courant[72], realPar_72, 1, 0, 0, "", realInfo_63, 0, 1, 0},
  {"prod_1", "prod", &block_pmsm_sim_boucle_courant[73], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"prod_2", "prod", &block_pmsm_sim_boucle_courant[74], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"prod_3", "prod", &block_pmsm_sim_boucle_courant[75], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"addition_1", "addition", &block_pmsm_sim_boucle_courant[76], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"addition_2", "addition", &block_pmsm_sim_boucle_courant[77], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"addition_3", "addition", &block_pmsm_sim_boucle_courant[78], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"addition_4", "addition", &block_pmsm_sim_boucle_courant[79], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"addition_5", "addition", &block_pmsm_sim_boucle_courant[80], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"addition_6", "addition", &block_pmsm_sim_boucle_courant[81], 0, 0, 0, 0, "", 0, 0, 1, 0},
  {"pid_d", "pid_FLOAT_function", &block_pmsm_sim_boucle_courant[82], realPar_82, 8, intPar_82, 2, "", realInfo_82, intInfo_82, 1, 0},
  {"pid_q", "pid_FLOAT_function", &block_pmsm_sim_boucle_courant[83], realPar_83, 8, intPar_83, 2, "", realInfo_82, intInfo_82, 1, 0},
  {"rec_plot3", "toFile", &block_pmsm_sim_boucle_courant[84], 0, 0, 0, 0, "plot3", 0, 0, 1, 0},
  {"rec_plot1", "toFile", &block_pmsm_sim_boucle_courant[85], 0, 0, 0, 0, "plot1", 0, 0, 1, 0},
  {"rec_plot2", "toFile", &block_pmsm_sim_boucle_courant[86], 0, 0, 0, 0, "plot2", 0, 0, 1, 0},
  {"mxmult_11", "mxmult", &block_pmsm_sim_boucle_courant[87], realPar_87, 1, 0, 0, "", realInfo_63, 0, 1, 0},
};
/* Gives access to the static Node_ variables by name. The order is that of the variables, not of
   the blocks, so mxmult_11, the last block, stands in place 33. A block with several outputs has
   its output number appended: mult_prod_1_2 is the second output of mult_prod_1, whereas
   convert_to_2 is the only output of a block of that name. The recorders have no outputs and do
   not appear. */
static const orvel_signal_info pmsm_sim_boucle_courant_signals[] = {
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
  {"constant_15", &Node_15},
  {"constant_16", &Node_16},
  {"constant_17", &Node_17},
  {"Div_1", &Node_18},
  {"Div_2", &Node_19},
  {"Div_3", &Node_20},
  {"Div_4", &Node_21},
  {"Div_5", &Node_22},
  {"mxmult_1", &Node_23},
  {"mxmult_2", &Node_24},
  {"mxmult_3", &Node_25},
  {"mxmult_4", &Node_26},
  {"mxmult_5", &Node_27},
  {"mxmult_6", &Node_28},
  {"mxmult_7", &Node_29},
  {"mxmult_8", &Node_30},
  {"mxmult_9", &Node_31},
  {"mxmult_10", &Node_32},
  {"mxmult_11", &Node_33},
  {"Ia", &Node_34},
  {"Ib", &Node_35},
  {"integral_1", &Node_36},
  {"integral_2", &Node_37},
  {"css_1", &Node_38},
  {"css_2", &Node_39},
  {"css_3", &Node_40},
  {"prod_1", &Node_41},
  {"prod_2", &Node_42},
  {"prod_3", &Node_43},
  {"soustraction_1", &Node_44},
  {"soustraction_2", &Node_45},
  {"soustraction_3", &Node_46},
  {"soustraction_4", &Node_47},
  {"soustraction_5", &Node_48},
  {"soustraction_6", &Node_49},
  {"addition_1", &Node_50},
  {"addition_2", &Node_51},
  {"addition_3", &Node_52},
  {"addition_4", &Node_53},
  {"addition_5", &Node_54},
  {"addition_6", &Node_55},
  {"clarke_1", &Node_56},
  {"clarke_2", &Node_57},
  {"clarke_inv_1", &Node_58},
  {"clarke_inv_2", &Node_59},
  {"clarke_inv_3", &Node_60},
  {"convert_to_1", &Node_61},
  {"convert_to_2", &Node_62},
  {"convert_to_3", &Node_63},
  {"convert_to_4", &Node_64},
  {"convert_to_5", &Node_65},
  {"cos", &Node_66},
  {"duty1", &Node_67},
  {"duty2", &Node_68},
  {"duty3", &Node_69},
  {"fem_1", &Node_70},
  {"fem_2", &Node_71},
  {"fem_3", &Node_72},
  {"modulo_pi", &Node_73},
  {"mult_prod_1_1", &Node_74},
  {"mult_prod_1_2", &Node_75},
  {"mult_prod_1_3", &Node_76},
  {"mult_prod_2_1", &Node_77},
  {"mult_prod_2_2", &Node_78},
  {"mult_prod_2_3", &Node_79},
  {"onduleur_1", &Node_80},
  {"onduleur_2", &Node_81},
  {"onduleur_3", &Node_82},
  {"park_transf_1", &Node_83},
  {"park_transf_2", &Node_84},
  {"park_transf_inv_1", &Node_85},
  {"park_transf_inv_2", &Node_86},
  {"pid_d", &Node_87},
  {"pid_q", &Node_88},
  {"pot", &Node_89},
  {"pulse", &Node_90},
  {"shift_left_1", &Node_91},
  {"shift_left_2", &Node_92},
  {"shift_left_3", &Node_93},
  {"shift_left_4", &Node_94},
  {"sin", &Node_95},
  {"space_vector_1", &Node_96},
  {"space_vector_2", &Node_97},
  {"space_vector_3", &Node_98},
  {"speed", &Node_99},
  {"theta_elec", &Node_100},
};
/* The description other code starts from; unlike the arrays it points to, it has external linkage.
   The counts 88 and 100 are the lengths of the block and signal arrays written out by hand of the
   generator, so a reader that trusts them needs them to match exactly. */
const orvel_model_table pmsm_sim_boucle_courant_table = {"pmsm_sim_boucle_courant", 0.0002, 88, pmsm_sim_boucle_courant_blocks, 100, pmsm_sim_boucle_courant_signals, 0, 0};
