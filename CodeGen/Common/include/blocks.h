/* Every block dispatcher of the block library, by family. Included by every
 * block source, so the compiler checks each definition against its
 * declaration, and by generated model modules, tests and benchmarks in place
 * of prototype lists. Valid C and C++. */
#ifndef ORVEL_BLOCKS_H
#define ORVEL_BLOCKS_H

#include "pyblock.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The one entry function of a block type: a phase flag and the record. */
typedef void orvel_dispatcher(int flag, python_block *block);

/* The dispatcher of a block type by its name ("saturation"), or null when
 * the type is unknown or its block is not linked into this program: the
 * table refers to the dispatchers weakly, so a model program carries only
 * the blocks its module calls (a tool that needs them all links the whole
 * library). */
orvel_dispatcher *orvel_find_dispatcher(const char *type);

/* Common/AR2INO */
void ar2inoAI(int flag, python_block *block);
void ar2inoAO(int flag, python_block *block);
void ar2inoDI(int flag, python_block *block);
void ar2inoDO(int flag, python_block *block);
void ar2inoENC(int flag, python_block *block);
void ar2inoPWM(int flag, python_block *block);
void ar2inoSetup(int flag, python_block *block);

/* Common/CAN_dev */
void baumer_enc(int flag, python_block *block);
void can_gen_recv(int flag, python_block *block);
void can_sdo_recv(int flag, python_block *block);
void can_sdo_send(int flag, python_block *block);

/* Common/Faulhaber_dev */
void FH_3XXX_AD(int flag, python_block *block);
void FH_3XXX_ENC(int flag, python_block *block);
void FH_3XXX_INIT(int flag, python_block *block);
void FH_5XXX_AD(int flag, python_block *block);
void FH_5XXX_INIT(int flag, python_block *block);
void FH_5XXX_X(int flag, python_block *block);
void FH_5XXX_getTQ(int flag, python_block *block);
void FH_5XXX_getV(int flag, python_block *block);
void FH_5XXX_setTQ(int flag, python_block *block);

/* Common/Maxon_dev */
void epos_canopen_aread(int flag, python_block *block);
void epos_canopen_enc(int flag, python_block *block);
void epos_canopen_motI(int flag, python_block *block);
void epos_canopen_motX(int flag, python_block *block);
void init_epos_Mot(int flag, python_block *block);
void maxon_enc(int flag, python_block *block);
void maxon_mot(int flag, python_block *block);

/* Common/arithmetic */
void Div(int flag, python_block *block);
void addition(int flag, python_block *block);
void constant(int flag, python_block *block);
void mult_prod_function(int flag, python_block *block);
void mult_sub_function(int flag, python_block *block);
void prod(int flag, python_block *block);
void soustraction(int flag, python_block *block);

/* Common/continuous */
void css(int flag, python_block *block);
void integral(int flag, python_block *block);

/* Common/discrete */
void delay(int flag, python_block *block);
/* This and the declarations down to zero_order_hold share one calling order: FLAG_INIT runs the
   checks and makes the state only if they pass, then each period takes FLAG_OUTPUT before
   FLAG_UPDATE, and FLAG_END frees the state. Any other flag is ignored. Here the update is given
   only the state, so it relies on what the output call left there. K is read at each output, while
   T and u_init are taken at init. With K = 2, T = 0.1 and u_init = 1, a first input of 1.5 gives 2
   * 0.5 / 0.1 = 10. */
void discrete_derivative(int flag, python_block *block);
/* The reset input is passed to the output call alone, so the update learns of a reset only through
   the state. Init clamps x0 into the limits: x0 = 5 with limits [0, 2] starts at 2. Trapezoidal
   with K = 1, T = 0.1, x = 0 and u = 2 outputs 0.1 and leaves x = 0.2. */
void discrete_integrator(int flag, python_block *block);
/* The matrix offsets come from n, nin and nout at init. For n = 2 with one input and one output, A
   starts at 0, B at 4, C at 6, D at 8 and x0 at 9, so realPar must hold 11 values. The update
   writes to a second vector and then swaps, because every row of A must see the old x. */
void discrete_ss(int flag, python_block *block);
/* The state has max(nb, na) - 1 terms plus a zero sentinel, so a pure gain still has an s[0] to
   read. The update runs upward because each term needs its successor's old value. With b = [1], a
   = [2, -1] and a constant input of 1, the first output is 0.5, S_0 becomes 0.5 and the second
   output is 0.75. */
void discrete_tf(int flag, python_block *block);
/* The output call takes only the state and the update reads the input, so an input first shows one
   period later. Init stores tau together with the a computed from it, so the first update starts
   from a matching pair. */
void first_order_filter(int flag, python_block *block);
/* N is fixed at init, since the window is sized then. The output leaves out the oldest slot and
   adds the current input: N = 3, u_init = 0 and inputs 3, 6, 9 give 1, 3, 6. A non-finite sum
   cannot be repaired by subtraction, as infinity minus infinity is NaN, so the remaining slots are
   summed afresh. */
void moving_average(int flag, python_block *block);
/* Only the update moves e(k-1) and D(k-1). With Ki = 1, Kb = 2, T = 0.1, upper = 1, e = 0.5 and v
   = 1.5, the integral changes by +0.05 without anti-windup, by 0 with clamping and by 0.1 * (0.5 -
   1) = -0.05 with back-calculation. A sampling period is required because T is the whole divisor
   when Tf = 0. */
void pid_controller(int flag, python_block *block);
/* M is read at each update, which does not read the input. With M = 3 the outputs of periods 0 to
   3 are u(0), u(0), u(0), u(3). */
void zero_order_hold(int flag, python_block *block);

/* Common/logic */
void compare_to_constant(int flag, python_block *block);
void edge_detector(int flag, python_block *block);
void logical(int flag, python_block *block);
void multiport_switch(int flag, python_block *block);
void relational(int flag, python_block *block);
void switch_block(int flag, python_block *block);

/* Common/lookup */
void lookup_1d(int flag, python_block *block);
void lookup_2d(int flag, python_block *block);

/* Common/math */
void abs_value(int flag, python_block *block);
void gain(int flag, python_block *block);
void math_function(int flag, python_block *block);
void minmax(int flag, python_block *block);
void polynomial(int flag, python_block *block);
void product(int flag, python_block *block);
void sign(int flag, python_block *block);
void sum(int flag, python_block *block);
void trig_function(int flag, python_block *block);

/* Common/matrix */
void mxmult(int flag, python_block *block);

/* Common/motor_control */
void clarke_FLOAT_function(int flag, python_block *block);
void clarke_INT16_function(int flag, python_block *block);
void clarke_inv_FLOAT_function(int flag, python_block *block);
void clarke_inv_INT16_function(int flag, python_block *block);
void convert_to_FLOAT_function(int flag, python_block *block);
void convert_to_INT_function(int flag, python_block *block);
void cos_FLOAT_function(int flag, python_block *block);
void cos_INT16_function(int flag, python_block *block);
void discretePID(int flag, python_block *block);
void forward_clarke(int flag, python_block *block);
void forward_park(int flag, python_block *block);
void inverse_clarke(int flag, python_block *block);
void inverse_park(int flag, python_block *block);
void modulo_pi_function(int flag, python_block *block);
void onduleur_function(int flag, python_block *block);
void park_transf_FLOAT_function(int flag, python_block *block);
void park_transf_INT16_function(int flag, python_block *block);
void park_transf_inv_FLOAT_function(int flag, python_block *block);
void park_transf_inv_INT16_function(int flag, python_block *block);
void pid_FLOAT_function(int flag, python_block *block);
void pid_INT16_function(int flag, python_block *block);
void pid_INT16_test_function(int flag, python_block *block);
void shift_left_function(int flag, python_block *block);
void shift_right_function(int flag, python_block *block);
void sin_FLOAT_function(int flag, python_block *block);
void sin_INT16_function(int flag, python_block *block);
void space_vector_FLOAT_function(int flag, python_block *block);
void space_vector_INT16_function(int flag, python_block *block);

/* Common/motor_model */
void fem_function(int flag, python_block *block);
void hall3ph2sec(int flag, python_block *block);
void init_enc(int flag, python_block *block);
void pmsm_align(int flag, python_block *block);

/* Common/nonlinear */
void backlash(int flag, python_block *block);
void dead_zone(int flag, python_block *block);
void friction(int flag, python_block *block);
void quantizer(int flag, python_block *block);
void rate_limiter(int flag, python_block *block);
void relay(int flag, python_block *block);
void saturation(int flag, python_block *block);

/* Common/posix */
void TCPsocketAsync(int flag, python_block *block);
void TCPsocketTxRx(int flag, python_block *block);
void UDPsocketRx(int flag, python_block *block);
void UDPsocketTx(int flag, python_block *block);

/* Common/recording */
void toFile(int flag, python_block *block);

/* Common/signal_probes */
void Ia_function(int flag, python_block *block);
void Ib_function(int flag, python_block *block);
void duty1_function(int flag, python_block *block);
void duty2_function(int flag, python_block *block);
void duty3_function(int flag, python_block *block);
void pot_function(int flag, python_block *block);
void pulse_function(int flag, python_block *block);
void speed_function(int flag, python_block *block);
void theta_elec_function(int flag, python_block *block);

/* Common/signals */
void absV(int flag, python_block *block);
void antideadzone(int flag, python_block *block);
void compFilt(int flag, python_block *block);
void getTimer(int flag, python_block *block);
void ramp_function(int flag, python_block *block);
void squareSignal(int flag, python_block *block);
void unitDelay(int flag, python_block *block);
void toNull(int flag, python_block *block);

/* Common/sources */
void counter(int flag, python_block *block);
void model_clock(int flag, python_block *block);
void pulse_generator(int flag, python_block *block);
void ramp(int flag, python_block *block);
void sine_wave(int flag, python_block *block);
/* The local variable of the same name in the check routines of discrete_derivative and
   pid_controller hides this function there. */
void step(int flag, python_block *block);

/* LinuxRT/comedi */
void comedi_analog_input(int flag, python_block *block);
void comedi_analog_output(int flag, python_block *block);
void comedi_digital_input(int flag, python_block *block);
void comedi_digital_output(int flag, python_block *block);
void comedi_encoder(int flag, python_block *block);
void comedi_pwm_generator(int flag, python_block *block);

/* LinuxRT/fmu */
void FMUinterface(int flag, python_block *block);

/* LinuxRT/serial */
void serialIn(int flag, python_block *block);
void serialInFloat(int flag, python_block *block);
void serialOutFloat(int flag, python_block *block);

/* LinuxRT/shmem */
void shmemIn(int flag, python_block *block);
void shmemOut(int flag, python_block *block);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_BLOCKS_H */
