// The one terminal the program draws to and waits in.
#include "terminal/terminal.h"

Terminal* terminal;
