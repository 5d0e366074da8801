// Main program of every model program. The model is chosen at build time:
// ORVEL_MODEL names the module, whose entry points are ORVEL_MODEL_get_tsamp,
// ORVEL_MODEL_init, ORVEL_MODEL_isr and ORVEL_MODEL_end.
//
// The loop is not paced: periods follow one another as fast as the blocks
// compute, and the model time is the accumulated sum of sampling periods.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model_table.h"
#include "orvel_monitor.h"
#include "orvel_parameters.h"
#include "orvel_recording.h"
#include "pyblock.h"

#ifndef ORVEL_MODEL
#error "ORVEL_MODEL must name the model module (for example -DORVEL_MODEL=pmsm_target)"
#endif

#define ORVEL_CONCAT2(a, b) a##b
#define ORVEL_CONCAT(a, b) ORVEL_CONCAT2(a, b)
#define MODEL_FN(suffix) ORVEL_CONCAT(ORVEL_MODEL, suffix)

extern "C" {
double MODEL_FN(_get_tsamp)(void);
void MODEL_FN(_init)(void);
void MODEL_FN(_isr)(double t);
void MODEL_FN(_end)(void);
// Modules from other generators have no table: the weak reference is then null.
extern const orvel_model_table MODEL_FN(_table) __attribute__((weak));

// Final model time in seconds; 0 runs until interrupted.
double FinalTime = 0;
}

namespace {

volatile std::sig_atomic_t end = 0;
bool init_done = false;
// A stop requested by a block: the first request wins.
std::atomic<int> stop_claimed{0};
std::atomic<int> stop_published{0};
int stop_status = 0;
const char* stop_message = nullptr;
double T = 0;
double Tsamp = 0;
const char rtversion[4] = "0.9";
int priority_com = 0;
// -P arguments in command-line order, applied once the options are read.
char** parameter_args = nullptr;
int parameter_count = 0;
bool list_model = false;
const char* monitor_address = nullptr;  // -m
int monitor_read_only = 0;              // -M

void endme(int) { end = 1; }

void print_usage() {
  std::fputs(
      "\nUsage:  'RT-model-name' [OPTIONS]\n\nOPTIONS:\n  -h  print usage\n"
      "  -f <final time> set the final time of the execution\n  -v  verbose output\n"
      "  -p <priority>  set rt task priority (default 99)\n  -e  external clock\n"
      "  -w  wait to start\n  -V  print version\n"
      "  -r <size>  cap each recording file at size bytes (suffix k, M, G: 1024^n)\n"
      "  -m [ADDRESS:]PORT  live monitor: a web page of the signals and parameters\n"
      "  -M  the monitor is read-only (no parameter writes)\n"
      "  -P BLOCK.PARAM=VALUE | -P FILE.yaml  set parameters before init (repeatable)\n"
      "  -L  list the model's blocks, parameters and signals, and exit\n\n",
      stdout);
  std::fputc('\n', stdout);
}

void proc_opt(int argc, char** argv) {
  int c;
  parameter_args = new char*[argc];  // at most one per argument, for the life of the program
  while ((c = getopt(argc, argv, "ef:hMm:p:r:vVwP:L")) != -1) {
    switch (c) {
      case 'f':
        if (std::strstr(optarg, "inf") != nullptr) {
          FinalTime = 0;  // any text holding "inf" runs until interrupted
        } else {
          FinalTime = std::strtod(optarg, nullptr);
          if (FinalTime <= 0) {  // a NaN passes and runs until interrupted
            std::fputs("-> Invalid final time.\n", stdout);
            std::exit(1);
          }
        }
        break;
      case 'h':
        print_usage();
        std::exit(0);
      case 'V':
        std::printf("Version %s\n", rtversion);
        std::exit(0);
      case 'r':
        if (orvel_recording_cap_option(optarg) != 0) std::exit(1);
        break;
      case 'm':
        monitor_address = optarg;
        break;
      case 'M':
        monitor_read_only = 1;
        break;
      case 'p':
        priority_com = static_cast<int>(std::strtol(optarg, nullptr, 10));
        break;
      case 'P':
        parameter_args[parameter_count++] = optarg;
        break;
      case 'L':
        list_model = true;
        break;
      default:  // -v, -e, -w have no effect; getopt has reported anything else
        break;
    }
  }
}

// -L and -P, before any block runs; a module without a table refuses both.
void apply_parameter_options() {
  if (parameter_count == 0 && !list_model) return;
  const orvel_model_table* table = &MODEL_FN(_table);
  if (table == nullptr) {
    std::fprintf(stderr, "%s: this model has no model table (its module was not made by orvel-gen)\n",
                 parameter_count != 0 ? "-P" : "-L");
    std::exit(1);
  }
  for (int i = 0; i < parameter_count; ++i) {
    char error[512];
    if (orvel_parameters_apply(table, parameter_args[i], error, sizeof error) != 0) {
      std::fprintf(stderr, "-P %s: %s\n", parameter_args[i], error);
      std::exit(1);
    }
  }
  if (list_model) {
    orvel_parameters_list(table, stdout);
    std::exit(0);
  }
}

}  // namespace

extern "C" double get_run_time(void) { return T; }
extern "C" double get_Tsamp(void) { return Tsamp; }
extern "C" int get_priority_for_com(void) { return priority_com; }
extern "C" const orvel_model_table* orvel_get_model_table(void) { return &MODEL_FN(_table); }

extern "C" void orvel_stop_run(int status, const char* message) {
  if (!init_done) {  // during the init pass the blocks before may be half set up
    if (message != nullptr) std::fprintf(stderr, "%s\n", message);
    std::exit(status);
  }
  int expected = 0;
  if (!stop_claimed.compare_exchange_strong(expected, 1)) return;
  stop_status = status;
  stop_message = message;
  stop_published.store(1, std::memory_order_release);
}

extern "C" int orvel_stop_requested(void) {
  return end != 0 || stop_published.load(std::memory_order_acquire) != 0;
}

int main(int argc, char** argv) {
  Tsamp = MODEL_FN(_get_tsamp)();  // valid for blocks from the start
  proc_opt(argc, argv);
  apply_parameter_options();
  std::signal(SIGINT, endme);

  if (monitor_address != nullptr &&
      orvel_monitor_start(monitor_address, monitor_read_only, orvel_get_model_table()) != 0)
    return 1;

  T = 0;
  MODEL_FN(_init)();
  init_done = true;
  for (;;) {
    if (orvel_stop_requested()) break;
    MODEL_FN(_isr)(T);
    orvel_monitor_period(T);  // returns at once without -m
    T = T + Tsamp;  // accumulated, never k * Tsamp
    if (FinalTime > 0 && T >= FinalTime) break;
  }
  if (stop_published.load(std::memory_order_acquire) != 0 && stop_message != nullptr)
    std::fprintf(stderr, "%s\n", stop_message);
  MODEL_FN(_end)();
  orvel_monitor_stop();
  return stop_published.load(std::memory_order_acquire) != 0 ? stop_status : 0;
}
