#include "navigator/project.h"

bool Project::clear()
{
    projectName.clear();
    rootFolder.clear();
    moduleName.clear();
    folders.clear();
    return true;
}
