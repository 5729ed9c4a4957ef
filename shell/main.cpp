// The program's entry point; everything else is tamsetup_main's, in program.cpp.
#include "shell/program.h"

int main(int argc, char** argv) {
    return tamsetup_main(argc, argv);
}
