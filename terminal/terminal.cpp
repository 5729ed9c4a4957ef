#include "terminal/terminal.h"

Terminal* terminal;
