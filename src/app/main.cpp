#include "app/startup.h"
#include "capture/child.h"

int main(int argc, char **argv)
{
    // Before anything opens a descriptor: socket pairs of child processes must
    // never land on a closed standard descriptor.
    ensureStandardDescriptors();
    return runVelmorand(argc, argv);
}
