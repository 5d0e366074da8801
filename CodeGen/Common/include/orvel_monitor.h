/* Live monitor of a running model program: a web page, served by the
 * program itself, with scopes of the model's signals and a panel of its
 * blocks' parameters (see docs/monitor.md for the page's protocol).
 *
 * The main program calls, in this order:
 *   orvel_monitor_start   once, before MODEL_init, when -m was given;
 *   orvel_monitor_period  after every period, with that period's model time;
 *   orvel_monitor_stop    once, after the loop (also when no monitor runs).
 * orvel_monitor_period is the model loop's side: it neither allocates, locks
 * nor makes a system call; without a running monitor it returns at once.
 * A model module whose period ends with a sub-step loop may call
 * orvel_monitor_sample after its outer pass, so that the monitor shows the
 * values its recording blocks see (see orvel_monitor_sample).
 * Valid C and C++. */
#ifndef ORVEL_MONITOR_H
#define ORVEL_MONITOR_H

#include "model_table.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the server thread on "PORT" (bound to 127.0.0.1) or
 * "ADDRESS:PORT"; port 0 takes a free port. Prints on stderr the page's URL,
 * which carries this run's random token (for 0.0.0.0 one per address of the
 * machine and one with its name, the loopback one first), and a warning
 * when the page can be reached from the network. read_only != 0
 * refuses every parameter write. table may be null (a module without a
 * table): the page then says so. Returns 0, or -1 after printing why on
 * stderr (bad address, port in use, no randomness). */
int orvel_monitor_start(const char *address_port, int read_only, const orvel_model_table *table);

/* The model loop, after the period run at model time t: hands the watched
 * signals' values to the server thread and applies the parameter writes
 * that have arrived, so that they take effect from the next period on. */
void orvel_monitor_period(double t);

/* The model module, during the period run at model time t, after its outer
 * pass and before its sub-step loop: takes this period's sample of the
 * watched signals there instead of after the period. The sub-step loop
 * rewrites the outputs of the continuous-state blocks and of its sub-step
 * set after the recording blocks have run; without this call the monitor
 * shows those signals' values after the last sub-step. Same guarantees as
 * orvel_monitor_period; without a running monitor it returns at once. */
void orvel_monitor_sample(double t);

/* Sends what is left, says the run has ended, closes the connections and
 * stops the server thread. Does nothing when no monitor runs. */
void orvel_monitor_stop(void);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_MONITOR_H */
