/* Recordings (toFile blocks): a cap on the bytes each recording file may
 * hold, for runs that would otherwise fill a disk. Valid C and C++. */
#ifndef ORVEL_RECORDING_H
#define ORVEL_RECORDING_H

#ifdef __cplusplus
extern "C" {
#endif

/* Reads a size: a whole number of bytes, optionally followed by one of the
 * suffixes k, M, G, T (either case; 1024, 1024^2, 1024^3, 1024^4 bytes), as
 * in "500k", "100M", "2G". Returns 0 and stores the size, or -1 for any other
 * text, zero, or a size beyond 2^63 - 1 bytes (nothing is stored then). */
int orvel_recording_parse_size(const char *text, unsigned long long *bytes);

/* Cap for the recordings opened from now on (at init): none holds more than
 * this many bytes. At the cap a recording keeps its rows whole (a row that
 * does not fit is left out), is closed, and one message on stderr names it;
 * the run goes on. 0, the default, means no cap. */
void orvel_recording_set_cap(unsigned long long bytes);
unsigned long long orvel_recording_cap(void);

/* The main program's -r option: parses SIZE and sets the cap. Returns 0, or
 * -1 after a message on stderr when SIZE cannot be read. */
int orvel_recording_cap_option(const char *size);

/* A recording whose rows could not all be written (a full disk): the recorder
 * notes it when it says so on stderr; the main program then ends with status
 * 1 after the end pass, so that a run with a recording cut short never passes
 * for a complete one. */
void orvel_recording_note_write_failure(void);
int orvel_recording_write_failed(void);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_RECORDING_H */
