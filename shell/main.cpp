#include "shell/program.h"

int main(int argc, char** argv) {
    return tamsetup_main(argc, argv);
}
