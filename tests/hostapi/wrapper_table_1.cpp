/*
 * Compiles the wrapper table rows whose index modulo kWrapperParts is 1.
 */
#include "wrapper_samples.h"

#define KESTRAVE_WRAPPER_PART 1
#include "wrapper_table_part.inc"
