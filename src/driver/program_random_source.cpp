/*
 * Makes the system's random bytes the source a program encrypts with.
 */
#include "driver/program_random_source.h"

RandomSource program_random_source()
{
    return system_random_bytes;
}
