/* Real-time execution of the model loop (option -R of every model program).
 *
 * Period k starts at the absolute deadline start + k*Tsamp on CLOCK_MONOTONIC,
 * where start is one sampling period after orvel_realtime_start. A period
 * whose work ends after the next deadline is an overrun; the loop then waits
 * for the next deadline still ahead on the same grid (no burst of late
 * periods) and counts the deadlines it skipped. Valid C and C++.
 *
 * The main program calls, in this order:
 *   orvel_realtime_prepare   before the init pass (option checks, buffers)
 *   orvel_realtime_start     after the init pass, just before the first period
 *   orvel_realtime_wait_period / orvel_realtime_period_done   around each period
 *   orvel_realtime_finish    after the end pass: report line, -T file
 * The calls around a period neither allocate, lock nor print. */
#ifndef ORVEL_REALTIME_H
#define ORVEL_REALTIME_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  double tsamp;            /* sampling period in seconds, > 0 */
  int priority;            /* SCHED_FIFO priority, 1..99 */
  int cpu;                 /* CPU the loop thread is pinned to, or -1 */
  const char *timing_path; /* -T: per-period CSV written after the run, or null */
  double final_time;       /* final model time; not > 0 for an endless run */
} orvel_realtime_settings;

/* Creates the -T file and reserves every buffer the loop fills. Returns 0,
 * or -1 after a message on stderr when the -T file cannot be created, is a
 * FIFO that no process reads, or is the file of a recording block (toFile),
 * or when the sampling period is not a usable length (1 ns to 10^6 s). */
int orvel_realtime_prepare(const orvel_realtime_settings *settings);

/* Takes what real time needs: SCHED_FIFO at the priority, a pre-faulted
 * stack, locked memory, /dev/cpu_dma_latency held at 0, the CPU affinity.
 * Each refusal prints one line on stderr naming what and why; the run goes
 * on without it. Then one line says what the run got,
 *   real-time: running with SCHED_FIFO priority 99, memory locked, CPU 3, cpu_dma_latency held at 0, period 200 us
 * and the time origin of the grid is fixed. */
void orvel_realtime_start(void);

/* Sleeps until the deadline of the next period. Returns 1 when the period is
 * due, 0 when a stop request (orvel_stop_requested) ended the wait early. */
int orvel_realtime_wait_period(void);

/* Marks the end of the current period's work. */
void orvel_realtime_period_done(void);

/* Writes the report line on stderr,
 *   real-time: periods=N overruns=K skipped=S latency_us=MIN/MEDIAN/P99/MAX compute_us=MIN/MEDIAN/P99/MAX
 * writes the -T file, and releases what orvel_realtime_start took. Returns 0,
 * or -1 after a message naming the error when the -T file could not be
 * written. */
int orvel_realtime_finish(void);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_REALTIME_H */
