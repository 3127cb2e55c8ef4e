#include "common/launcher.h"
#include "navigator/navshell.h"
#include "modules/module.h"
