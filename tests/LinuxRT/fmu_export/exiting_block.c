/* A library that ends its process when it fails, as a block calling exit
 * would make an exported unit do. */
#include <stdlib.h>

void orvel_test_failing_init(int failed) {
  if (failed) exit(1);
}
