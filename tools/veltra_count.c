/* veltra_count: loads the dictionary in the current directory and prints its record count. */
#include <stdio.h>

#include "veltra.h"

int main(void) {
  int32_t count = VInitial(".", VELTRA_LOAD_ALL);
  printf("\nrecords: %d\n", (int)count);
  return count > 0 ? 0 : 2;
}
