/*
 * Hands the command line to runFlaschomat and returns its result as the exit code.
 */
#include "start/ProgramStart.h"

int main(int argc, char* argv[]) {
    return runFlaschomat(argc, argv);
}
