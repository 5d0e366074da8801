/* Globals of the signal probe blocks (duty1_function ... theta_elec_function),
 * one per probed signal, for code outside the runtime that looks for them by
 * name. The runtime itself neither reads nor writes them: they keep their
 * initial values (potentiometre_orvel 2.0, the others 0). Valid C and C++. */
#ifndef SIGNAL_PROBES_H
#define SIGNAL_PROBES_H

#ifdef __cplusplus
extern "C" {
#endif

extern double duty1_orvel;
extern double duty2_orvel;
extern double duty3_orvel;
extern double Ia_orvel;
extern double Ib_orvel;
extern double potentiometre_orvel;
extern double pulse_orvel;
extern double speed_orvel;
extern double theta_elec_orvel;

#ifdef __cplusplus
}
#endif

#endif /* SIGNAL_PROBES_H */
