// Main program of every model program. The model is chosen at build time:
// ORVEL_MODEL names the module, whose entry points are ORVEL_MODEL_get_tsamp,
// ORVEL_MODEL_init, ORVEL_MODEL_isr and ORVEL_MODEL_end.
//
// Without -R the loop is not paced: periods follow one another as fast as the
// blocks compute. With -R each period starts on a grid of clock deadlines
// (orvel_realtime.h). Either way the model time is the accumulated sum of
// sampling periods.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "model_table.h"
#include "orvel_host.h"
#include "orvel_monitor.h"
#include "orvel_parameters.h"
#include "orvel_realtime.h"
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

bool stop_message_printed = false;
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
bool realtime = false;
int loop_cpu = -1;
const char* timing_path = nullptr;
pthread_t loop_thread;

void endme(int signo) {
  orvel_host_note_stop_signal();  // a lock-free atomic: safe in a handler, on any thread
  // The kernel may hand the signal to a block's thread; the loop thread gets
  // it too, so that a blocking call there returns EINTR and sees the stop.
  if (!pthread_equal(pthread_self(), loop_thread)) pthread_kill(loop_thread, signo);
}

// SIGINT, SIGTERM and SIGHUP all end the run in order. No SA_RESTART: a
// blocking call in a block returns EINTR and can check orvel_stop_requested.
void install_stop_handlers() {
  struct sigaction action {};
  action.sa_handler = endme;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (const int signo : stop_signals) sigaction(signo, &action, nullptr);
}

// A whole decimal number in [low, high], or -1.
long whole_number(const char* text, long low, long high) {
  char* rest = nullptr;
  errno = 0;
  const long value = std::strtol(text, &rest, 10);
  if (rest == text || *rest != '\0' || errno == ERANGE || value < low || value > high) return -1;
  return value;
}

void print_stop_message() {
  if (stop_message_printed || !orvel_host_stop_published()) return;
  stop_message_printed = true;
  if (const char* message = orvel_host_stop_message()) std::fprintf(stderr, "%s\n", message);
}

void print_usage() {
  std::fputs(
      "\nUsage:  'RT-model-name' [OPTIONS]\n\nOPTIONS:\n  -h  print usage\n"
      "  -f <final time> set the final time of the execution\n  -v  verbose output\n"
      "  -p <priority>  set rt task priority (default 99)\n  -e  external clock\n"
      "  -w  wait to start\n  -V  print version\n"
      "  -R  real time: periods paced to the clock, SCHED_FIFO, locked memory\n"
      "  -c <cpu>  pin the model loop to a CPU (with -R)\n"
      "  -T <file>  write per-period timing as CSV (with -R)\n"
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
  while ((c = getopt(argc, argv, "ef:hMm:p:r:vVwRc:T:P:L")) != -1) {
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
          // A time too large for a double (1e400) is never reached: endless.
          if (std::isinf(FinalTime)) FinalTime = 0;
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
        priority_com = static_cast<int>(whole_number(optarg, 0, 99));
        if (priority_com < 0) {
          std::fputs("-> Invalid priority: give a whole number from 0 to 99.\n", stdout);
          std::exit(1);
        }
        break;
      case 'R':
        realtime = true;
        break;
      case 'c':
        loop_cpu = static_cast<int>(whole_number(optarg, 0, 1 << 20));
        if (loop_cpu < 0) {
          std::fputs("-> Invalid CPU: give a CPU number from 0.\n", stdout);
          std::exit(1);
        }
        break;
      case 'T':
        timing_path = optarg;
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

int main(int argc, char** argv) {
  Tsamp = MODEL_FN(_get_tsamp)();
  orvel_host_set_sampling_period(Tsamp);  // valid for blocks from the start
  orvel_host_set_model_table(&MODEL_FN(_table));
  proc_opt(argc, argv);
  orvel_host_set_priority_for_com(priority_com);
  apply_parameter_options();
  if (!realtime && (loop_cpu >= 0 || timing_path != nullptr)) {
    std::fputs("-> -c and -T need -R.\n", stdout);
    return 1;
  }
  if (!(FinalTime > 0) && !realtime)
    std::fputs("No final time: the run goes on until Ctrl-C (-f <final time> sets one).\n", stderr);
  if (realtime) {
    const orvel_realtime_settings settings{Tsamp, priority_com > 0 ? priority_com : 99, loop_cpu,
                                           timing_path, FinalTime};
    if (orvel_realtime_prepare(&settings) != 0) return 1;
  }
  loop_thread = pthread_self();
  install_stop_handlers();

  if (monitor_address != nullptr &&
      orvel_monitor_start(monitor_address, monitor_read_only, orvel_get_model_table()) != 0)
    return 1;

  T = 0;
  orvel_host_set_run_time(T);
  // A stop requested during the init pass (a block refusing its parameters
  // or failing to open its device, or a stop signal) ends it after that
  // block: the module then ends only the blocks whose init completed.
  MODEL_FN(_init)();
  if (realtime) orvel_realtime_start();
  for (;;) {
    if (orvel_stop_requested()) break;
    if (realtime && orvel_realtime_wait_period() == 0) break;
    MODEL_FN(_isr)(T);
    orvel_monitor_period(T);  // returns at once without -m
    if (realtime) orvel_realtime_period_done();
    T = T + Tsamp;  // accumulated, never k * Tsamp
    orvel_host_set_run_time(T);
    if (FinalTime > 0 && T >= FinalTime) break;
  }
  // A request claimed by another thread is published a few instructions
  // later; sleeping lets that thread run even under the loop's priority.
  for (int i = 0; i < 1000 && orvel_host_stop_pending(); ++i) {
    const timespec pause{0, 100'000};
    nanosleep(&pause, nullptr);
  }
  print_stop_message();
  MODEL_FN(_end)();
  print_stop_message();  // a block may have asked for the status in its end pass
  orvel_monitor_stop();
  const bool timing_written = !realtime || orvel_realtime_finish() == 0;
  const int status = orvel_host_stop_status();
  // A recording cut short (a full disk) or a timing file that could not be
  // written must not pass for a complete run.
  return status == 0 && (!timing_written || orvel_recording_write_failed()) ? 1 : status;
}
