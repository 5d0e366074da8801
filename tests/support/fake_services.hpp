// The main program's services, for tests and benchmarks that call blocks
// without a main program: the model time, the sampling period and the
// communication priority are set by the test.
#pragma once

#include <string>

#include "model_table.h"

namespace orvel_test {

void set_run_time(double t);
void set_Tsamp(double ts);
void set_priority_for_com(int prio);
void set_model_table(const orvel_model_table* table);  // null: a module without a table
// Stop requests made by blocks through orvel_stop_run, recorded instead of
// ending the test program.
int stop_requests();
int stop_status();
std::string stop_message();
void clear_stop_requests();
// What the main program does once a block has requested a stop at start,
// the end pass aside: the message on standard error, then exit with the
// request's status. Returns when nothing was requested. For child processes
// that stand for a model program (death tests, forked children).
void exit_if_stopped();

}  // namespace orvel_test

// A statement run as a death test's body the way the model program runs a
// block's init: a stop request then ends the child with its status.
#define ORVEL_AS_THE_PROGRAM(statement) \
  do {                                  \
    statement;                          \
    ::orvel_test::exit_if_stopped();    \
  } while (0)

namespace orvel_test {

}  // namespace orvel_test
