/* The host's side of the services that blocks call (get_run_time,
 * get_Tsamp, get_priority_for_com, orvel_stop_run, orvel_stop_requested,
 * orvel_get_model_table). The library implements them once; each host
 * configures them: the main program, an exported unit's adapter and the
 * tests' fake.
 *
 * The stop request's contract: the first request wins and later ones are
 * ignored (they are still counted); the message is copied (its first 1023
 * characters) before the request is published, so the caller's text may
 * live on its stack; every flag is a lock-free atomic, so a request may come
 * from any thread, and a stop signal's handler may note one. Nothing here
 * allocates, locks or prints. What a request leads to is the host's: the
 * main program finishes the period (or the init pass), runs the end pass of
 * the blocks whose init completed, prints the message and exits with the
 * status; an exported unit answers the current call with an error status.
 * Valid C and C++. */
#ifndef ORVEL_HOST_H
#define ORVEL_HOST_H

#include "model_table.h"

#ifdef __cplusplus
extern "C" {
#endif

void orvel_host_set_run_time(double t);       /* the model time of the coming period */
void orvel_host_set_sampling_period(double tsamp);
void orvel_host_set_priority_for_com(int priority);
void orvel_host_set_model_table(const orvel_model_table *table); /* null: none */

/* Called once, on the requesting thread, by the request that wins, after its
 * status and message are published (the adapter logs it, a test records
 * it). Must neither block nor allocate when the request can come from the
 * model's period. Null: none. */
typedef void orvel_stop_hook(void *context, int status, const char *message);
void orvel_host_set_stop_hook(orvel_stop_hook *hook, void *context);

/* A stop signal (SIGINT, SIGTERM, SIGHUP): orvel_stop_requested answers
 * non-zero from now on; no status, no message. Async-signal-safe. */
void orvel_host_note_stop_signal(void);

/* Non-zero once a block has requested a stop (a signal does not count). */
int orvel_host_stop_published(void);
/* Non-zero while a request has been claimed but not yet published (another
 * thread is copying its message). */
int orvel_host_stop_pending(void);
/* The winning request's status (0 when none) and its copied message (null
 * when none or it came without one). */
int orvel_host_stop_status(void);
const char *orvel_host_stop_message(void);
/* Every request made since the last clear, the ignored ones too. */
int orvel_host_stop_request_count(void);
/* Forgets the request, the signal and the count: a unit reset to its
 * instantiated state, or the next test case. Not while blocks may request. */
void orvel_host_clear_stop(void);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_HOST_H */
