/*
 * Hands the process to runTerminal and returns its exit code.
 */
#include "app/StartupSequence.h"

int main(int argc, char* argv[])
{
    return veltrane::runTerminal(argc, argv);
}
