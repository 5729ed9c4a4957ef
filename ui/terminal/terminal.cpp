/*
 * Holds the shared terminal pointer, which is null until something assigns it.
 */
#include "ui/terminal/terminal.h"

Terminal* terminal;
