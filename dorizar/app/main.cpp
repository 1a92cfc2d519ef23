#include "app/AllocatorSettings.h"
#include "app/StartupSequence.h"

int main(int argc, char* argv[])
{
    veltrane::limitMallocArenas();
    return veltrane::runTerminal(argc, argv);
}
