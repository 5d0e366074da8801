/* Block protocol shared by every block of the library and every generated
 * model module. Valid C and C++. */
#ifndef PYBLOCK_H
#define PYBLOCK_H

#ifdef __cplusplus
extern "C" {
#endif

/* Phase flags sent by the model module to a block's dispatcher. */
#define FLAG_INIT   1
#define FLAG_OUTPUT 2
#define FLAG_UPDATE 3
#define FLAG_END    4
/* Asks a block whether it accepts the parameters its record holds now,
 * through exactly the checks its init makes, changing nothing: no state is
 * made, no device opened, no output written. Sent by orvel_check_block;
 * a block without such checks ignores it, and so accepts. */
#define FLAG_CHECK  5

/* One block instance. The field order is part of the interface: generated
 * code fills these records and must keep linking unchanged. */
typedef struct {
  int nin;             /* number of inputs, length of u */
  int nout;            /* number of outputs, length of y */
  int *dimIn;          /* unused, left null by the generated models */
  int *dimOut;         /* unused, left null by the generated models */
  int *nx;             /* {continuous states, 0} */
  void **u;            /* u[i]: address of the double feeding input i */
  void **y;            /* y[j]: address of the double written by output j */
  double *realPar;     /* writable real parameters (may hold block state) */
  int realParNum;      /* count recorded by the model; checked at init by the blocks that refuse a wrong count */
  int *intPar;         /* writable integer parameters */
  int intParNum;       /* count recorded by the model, checked like realParNum */
  char *str;           /* text parameter, "" when the block has none */
  void *ptrPar;        /* block-private handle, null before init */
  char **realParNames; /* descriptive names of realPar entries */
  char **intParNames;  /* descriptive names of intPar entries */
} python_block;

/* Platform context: declared only, no members. */
typedef struct orvel_platform_model_ctx orvel_platform_model_ctx;

typedef struct {
  orvel_platform_model_ctx *pt_arg;
  struct {
    void (*pausectrl)(orvel_platform_model_ctx *);
    void (*resumectrl)(orvel_platform_model_ctx *);
    int (*getctrlstate)(orvel_platform_model_ctx *);
    int (*comprio)(orvel_platform_model_ctx *);
  } pt_ops;
} orvel_model_ctx;

/* Services of the main program. */
double get_run_time(void); /* model time T in seconds */
double get_Tsamp(void);    /* sampling period in seconds: the block's own during its init */

/* A module whose blocks run at several rates brackets the init of a block
 * that runs every N periods with orvel_set_block_rate(N) and
 * orvel_set_block_rate(1): get_Tsamp then answers that block's own period,
 * N times the model's. orvel_block_rate() is the current factor (1
 * outside such an init); the hosts' get_Tsamp multiplies by it. */
void orvel_set_block_rate(int every);
int orvel_block_rate(void);
int get_priority_for_com(void); /* -p option of the program, 0 when not given */

/* The one way for a block to end a run, during the init pass or after it:
 * the init pass ends after the requesting block (the main program runs no
 * period then), or the model loop stops after the current period; the
 * message (one line, or null) is printed on stderr, the end pass runs for
 * every block whose init completed, last first (recordings completed,
 * drives zeroed, devices released), and the program exits with the status.
 * A block never calls exit. The first request wins; later ones are ignored.
 * Safe from any thread: it neither allocates, locks nor prints. The message
 * is copied (its first 1023 characters), so it may live in the caller's
 * stack. One made during the end pass still sets the status. (The host's
 * side: orvel_host.h.) */
void orvel_stop_run(int status, const char *message);
/* Non-zero once a stop has been requested (by orvel_stop_run or SIGINT,
 * SIGTERM, SIGHUP). The signal handlers are installed without SA_RESTART: a
 * blocking call interrupted by one returns EINTR, and the block then checks
 * this before it retries. */
int orvel_stop_requested(void);

/* The one check of a block's parameters, shared by its init, -P, a live
 * write from the monitor and the generator: sends FLAG_CHECK to the
 * dispatcher with the record as it stands. Null when the block accepts the
 * record; else the refusal's text ("NAME (TYPE): what is wrong" for a
 * record in the model table, "TYPE: what is wrong" otherwise), kept on
 * this thread until its next check. Runs no end pass and stops no run. */
const char *orvel_check_block(void (*dispatcher)(int flag, python_block *block),
                              python_block *block);

#ifdef __cplusplus
}
#endif

#endif /* PYBLOCK_H */
