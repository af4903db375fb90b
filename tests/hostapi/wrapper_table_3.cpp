/*
 * Compiles the wrapper table rows whose index modulo kWrapperParts is 3.
 */
#include "wrapper_samples.h"

#define KESTRAVE_WRAPPER_PART 3
#include "wrapper_table_part.inc"
